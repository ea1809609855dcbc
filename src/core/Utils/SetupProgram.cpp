#include "velquist/core/Utils/SetupProgram.h"

#include <memory>
#include <system_error>

#include "velquist/core/Utils/TextEncoding.h"
#include "velquist/platform/Process.h"

namespace velquist::utils {

void RunSetupProgram(const std::filesystem::path& exePath, const std::string& arguments,
                     const std::filesystem::path& programFolder) {
    std::error_code error;
    if (text::IsBlank(exePath.string()) || !std::filesystem::is_regular_file(exePath, error)) return;
    platform::ShellExecuteInfo info;
    info.File = exePath.string();
    info.Arguments = arguments;
    info.WorkingDirectory = exePath.has_parent_path() ? exePath.parent_path() : programFolder;
    std::unique_ptr<platform::Process> process = platform::ShellExecute(info);
    if (process) process->WaitForExit();
}

} // namespace velquist::utils
