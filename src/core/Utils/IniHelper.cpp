#include "velquist/core/Utils/IniHelper.h"

#include "velquist/core/Services/Logging.h"
#include "velquist/platform/Ini.h"

#include <filesystem>
#include <optional>
#include <system_error>

namespace velquist::utils {

namespace {

constexpr std::size_t kBufferSize = 1024;

std::filesystem::path PathOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

bool Write(const std::optional<std::string>& section, const std::optional<std::string>& key,
           const std::optional<std::string>& value, const std::string& file) {
    try {
        return platform::WriteProfileString(section, key, value, PathOf(file));
    } catch (...) {
        return false;
    }
}

} // namespace

IniHelper::IniHelper(std::string filePath) : _filePath(std::move(filePath)) {}

std::string IniHelper::GetValue(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const {
    long error = 0;
    std::string value = platform::GetProfileString(section, key, defaultValue, kBufferSize, PathOf(_filePath), &error);
    // A read never fails; a file that is there but could not be read still leaves a line.
    if (error != 0) {
        logging::GetLogger("IniHelper")
            ->Warn("Cannot read the INI file {File}, the default is used: {Reason}", _filePath,
                   std::system_category().message(static_cast<int>(error)));
    }
    return value;
}

bool IniHelper::SetValue(const std::string& section, const std::string& key, const std::string& value) const {
    return Write(section, key, value, _filePath);
}

bool IniHelper::DeleteKey(const std::string& section, const std::string& key) const {
    return Write(section, key, std::nullopt, _filePath);
}

bool IniHelper::DeleteSection(const std::string& section) const {
    return Write(section, std::nullopt, std::nullopt, _filePath);
}

} // namespace velquist::utils
