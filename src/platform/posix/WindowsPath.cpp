// Windows paths on Linux: files under <state>/drives/<letter>/, and the
// system directory's Windows form from <state>/windows.json
// ({"SystemDirectory": "D:\\Windows\\system32"}).
#include "velquist/platform/WindowsPath.h"

#include "../shared/Text.h"
#include "StandIn.h"
#include "StandInDrives.h"
#include "velquist/platform/Errors.h"
#include "velquist/platform/Utf8.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace velquist::platform {

namespace standin {

fs::path DrivesFolder() { return StateFolder() / "drives"; }

std::optional<std::string> ToWindowsPath(const fs::path& file) {
    const fs::path drives = fs::absolute(DrivesFolder()).lexically_normal();
    const fs::path relative = fs::absolute(file).lexically_normal().lexically_relative(drives);
    auto it = relative.begin();
    if (it == relative.end()) return std::nullopt;
    const std::string letter = it->string();
    if (letter.size() != 1 || !detail::IsAsciiLetter(letter[0])) return std::nullopt;
    std::string path = std::string(1, detail::AsciiUpper(letter[0])) + ":";
    bool any = false;
    for (++it; it != relative.end(); ++it) {
        if (it->empty()) continue; // the empty last element of a path that ends in '/'
        path += '\\';
        path += it->string();
        any = true;
    }
    if (!any) path += '\\';
    return path;
}

} // namespace standin

namespace {

constexpr const char* kDefaultSystemDirectory = "C:\\Windows\\system32";

// The entry of folder whose name equals name without regard to case: the
// exact spelling when it exists, else the first such entry in name order, else
// name itself (a file that does not exist yet).
std::string MatchEntry(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    if (fs::symlink_status(folder / name, ec).type() != fs::file_type::not_found && !ec) return name;
    std::vector<std::string> matches;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (detail::NamesEqual(entry, name)) matches.push_back(entry);
    }
    if (matches.empty()) return name;
    return *std::min_element(matches.begin(), matches.end());
}

} // namespace

std::string WindowsSystemDirectoryText() {
    const fs::path file = standin::StateFolder() / "windows.json";
    std::string content;
    if (!standin::ReadFileIfExists(file, content, standin::kWindowsSettingsSizeLimit)) return kDefaultSystemDirectory;
    Json settings;
    try {
        settings = Json::parse(content);
    } catch (const Json::parse_error& e) {
        throw NativeError("Malformed stand-in settings '" + file.string() + "': " + e.what(), EBADMSG);
    }
    if (!settings.is_object()) throw NativeError("Malformed stand-in settings '" + file.string() + "'", EBADMSG);
    const auto it = settings.find("SystemDirectory");
    if (it == settings.end() || it->is_null()) return kDefaultSystemDirectory;
    if (!it->is_string())
        throw NativeError("Malformed stand-in settings '" + file.string() + "': SystemDirectory is not a text",
                          EBADMSG);
    return it->get<std::string>();
}

fs::path FromWindowsPath(std::string_view path) {
    if (!detail::IsDriveAbsolutePath(path) || !utf8::IsValid(path) || path.find('\0') != std::string_view::npos)
        throw ArgumentError("path");
    std::vector<std::string> parts;
    std::string current;
    const auto flush = [&] {
        if (current == "..") {
            if (!parts.empty()) parts.pop_back(); // ".." at the root stays at the root
        } else if (!current.empty() && current != ".") {
            parts.push_back(current);
        }
        current.clear();
    };
    for (std::size_t i = 3; i < path.size(); ++i) {
        if (detail::IsPathSeparator(path[i]))
            flush();
        else
            current += path[i];
    }
    flush();

    fs::path result = standin::DrivesFolder();
    result /= MatchEntry(result, std::string(1, detail::AsciiUpper(path[0])));
    for (const auto& part : parts) result /= MatchEntry(result, part);
    return result;
}

} // namespace velquist::platform
