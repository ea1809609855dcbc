#include "velquist/core/Utils/YellowPointFiles.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include "velquist/core/Utils/NewFile.h"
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

// Creates a file of a name only this process uses, beside path; nullptr when
// none could be made.
std::FILE* CreatePrivateFile(const fs::path& path, fs::path& privateName) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    constexpr int Tries = 16;
    for (int i = 0; i < Tries; ++i) {
        char tag[24];
        std::snprintf(tag, sizeof tag, ".%016llx.new", static_cast<unsigned long long>(random()));
        privateName =
            path.parent_path() / (u8"." + path.filename().u8string() + std::u8string(tag, tag + std::strlen(tag)));
        errno = 0;
        if (std::FILE* file = OpenNewFile(privateName)) return file;
        if (errno != EEXIST) break;
    }
    return nullptr;
}

// Creates a missing INI file with the text of a switched-on file. The text is
// written under a private name and the file takes path only once it stands,
// so a failed write leaves nothing at path. A file that appeared meanwhile,
// or a name that is taken by anything else, is not overwritten: that counts
// as a failure.
bool CreateIniFile(const fs::path& path) {
    fs::path privateName;
    std::FILE* file = CreatePrivateFile(path, privateName);
    if (file == nullptr) {
        return false;
    }
    const std::string_view text = YellowPointNewIniFileText;
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    written = std::fflush(file) == 0 && written;
    written = std::fclose(file) == 0 && written;
    if (!written) {
        std::error_code ignored;
        fs::remove(privateName, ignored);
        return false;
    }
    return NameNewFile(privateName, path);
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
