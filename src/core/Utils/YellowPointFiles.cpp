#include "velquist/core/Utils/YellowPointFiles.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "velquist/core/Utils/TextEncoding.h"
#include "velquist/platform/FileTimes.h"

namespace velquist::utils {

namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
constexpr char NativeSeparator = '\\';
#else
constexpr char NativeSeparator = '/';
#endif

fs::path PathFromUtf8(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

std::string Utf8FromPath(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Opens a new file for writing; fails when anything has that name already,
// a link included (never written through).
std::FILE* OpenNewFile(const fs::path& path) {
#ifdef _WIN32
    return ::_wfopen(path.c_str(), L"wbx");
#else
    return std::fopen(path.c_str(), "wbx");
#endif
}

// Creates a missing INI file with the text of a switched-on file. A file that
// appeared meanwhile, or a name that is taken by anything else, is not
// overwritten: that counts as a failure.
bool CreateIniFile(const fs::path& path) {
    std::FILE* file = OpenNewFile(path);
    if (file == nullptr) {
        return false;
    }
    const std::string_view text = YellowPointNewIniFileText;
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    written = std::fflush(file) == 0 && written;
    written = std::fclose(file) == 0 && written;
    if (!written) {
        std::error_code ignored;
        fs::remove(path, ignored); // a half-written file would count as present next time
    }
    return written;
}

} // namespace

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) {
        return name;
    }
    const char last = folder.back();
    const bool endsInSeparator = last == '/' || last == NativeSeparator || (NativeSeparator == '\\' && last == ':');
    return endsInSeparator ? folder + name : folder + NativeSeparator + name;
}

std::vector<ScannerClientFolder> ReadScannerClients(const std::string& installPath) {
    if (text::IsBlank(installPath)) {
        return {};
    }
    struct Noted {
        std::string Name;
        std::chrono::system_clock::time_point Time;
    };
    std::vector<Noted> noted;
    // In the order the file system lists them; a folder that does not exist
    // or cannot be listed lists nothing.
    std::error_code error;
    fs::directory_iterator folders(PathFromUtf8(installPath), error);
    for (const fs::directory_iterator end; !error && folders != end; folders.increment(error)) {
        std::error_code kind;
        if (!folders->is_directory(kind)) {
            continue;
        }
        const std::string name = Utf8FromPath(folders->path().filename());
        const fs::path executable =
            PathFromUtf8(JoinPath(JoinPath(installPath, name), std::string(ScannerExecutableName)));
        if (!fs::is_regular_file(executable, kind)) {
            continue;
        }
        noted.push_back(
            {name, platform::FileCreationTime(executable).value_or(std::chrono::system_clock::time_point{})});
    }
    std::stable_sort(noted.begin(), noted.end(), [](const Noted& a, const Noted& b) { return a.Time > b.Time; });
    std::vector<ScannerClientFolder> clients;
    clients.reserve(noted.size());
    for (const auto& client : noted) {
        clients.push_back({client.Name, JoinPath(installPath, client.Name)});
    }
    return clients;
}

YellowPointSwitchOutcome SwitchYellowPoint(const std::string& folder, bool on, const IniValueWriter& writeIniValue) {
    std::error_code error;
    if (text::IsBlank(folder) || !fs::is_directory(PathFromUtf8(folder), error)) {
        return YellowPointSwitchOutcome::PathNotFound;
    }
    const std::string value = on ? "1" : "0";
    for (const std::string_view name : YellowPointIniFileNames) {
        const std::string path = JoinPath(folder, std::string(name));
        if (fs::is_regular_file(PathFromUtf8(path), error)) {
            if (!writeIniValue(path, std::string(YellowPointDebugSection), std::string(YellowPointPairDebugKey),
                               value)) {
                return YellowPointSwitchOutcome::PathNotFound;
            }
        } else if (on && !CreateIniFile(PathFromUtf8(path))) {
            return YellowPointSwitchOutcome::PathNotFound;
        }
    }
    return YellowPointSwitchOutcome::Switched;
}

} // namespace velquist::utils
