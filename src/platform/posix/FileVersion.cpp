// File version texts on Linux: <state>/file-versions.json, an object keyed by
// Windows path ({"C:\\...\\MVCAMSDK.dll": "2.1.10.196"}); a key matches
// without regard to case or separator. A string is the version text, null
// means none, {"Readable": false} makes the read fail with EIO.
#include "velquist/platform/FileVersion.h"

#include "../shared/Text.h"
#include "StandIn.h"
#include "StandInDrives.h"
#include "velquist/platform/Errors.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace velquist::platform {

namespace {

std::string WithBackslashes(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

[[noreturn]] void ThrowMalformed(const fs::path& table, const std::string& detail) {
    throw NativeError("Malformed file version table '" + table.string() + "': " + detail, EBADMSG);
}

} // namespace

std::optional<std::string> FileVersionText(const fs::path& file) {
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
        throw NativeError("Cannot read '" + file.string() + "': " + ec.message(), ec.value());
    if (!fs::exists(status) || fs::is_directory(status)) throw FileNotFoundError(file.string());

    const auto windowsPath = standin::ToWindowsPath(file);
    if (!windowsPath) return std::nullopt;

    const fs::path table = standin::StateFolder() / "file-versions.json";
    std::string content;
    if (!standin::ReadFileIfExists(table, content, standin::kFileVersionTableSizeLimit)) return std::nullopt;
    Json entries;
    try {
        entries = Json::parse(content);
    } catch (const Json::parse_error& e) {
        ThrowMalformed(table, e.what());
    }
    if (!entries.is_object()) ThrowMalformed(table, "the table is not a JSON object");

    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (!detail::NamesEqual(WithBackslashes(it.key()), *windowsPath)) continue;
        const Json& entry = *it;
        if (entry.is_null()) return std::nullopt;
        if (entry.is_string()) return entry.get<std::string>();
        if (entry.is_object()) {
            const auto readable = entry.find("Readable");
            if (readable != entry.end() && readable->is_boolean() && !readable->get<bool>())
                throw NativeError(
                    "Cannot read the version information of '" + file.string() + "': " + std::strerror(EIO), EIO);
        }
        ThrowMalformed(table, "the entry '" + it.key() + "' is neither a text, null nor {\"Readable\": false}");
    }
    return std::nullopt;
}

} // namespace velquist::platform
