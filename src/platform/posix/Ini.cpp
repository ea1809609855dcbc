// Our own reader and writer of INI files with the rules of the Windows private
// profile functions.
#include "velquist/platform/Ini.h"

#include "../shared/IniRules.h"
#include "../shared/Text.h"
#include "StandIn.h"
#include "velquist/platform/Errors.h"

#include <cerrno>
#include <mutex>
#include <vector>

namespace fs = std::filesystem;

namespace velquist::platform {

namespace {

using detail::NamesEqual;
using detail::TrimBlanks;

std::mutex g_iniMutex; // serialises read-modify-write within the process

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

struct IniText {
    std::string Bom;
    std::string Eol = "\r\n";
    std::vector<std::string> Lines;
};

IniText Split(const std::string& content) {
    IniText text;
    std::string_view rest = content;
    if (rest.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
        text.Bom = kUtf8Bom;
        rest.remove_prefix(kUtf8Bom.size());
    }
    const auto firstLf = rest.find('\n');
    if (firstLf != std::string_view::npos && (firstLf == 0 || rest[firstLf - 1] != '\r')) text.Eol = "\n";
    while (!rest.empty()) {
        auto lf = rest.find('\n');
        std::string_view line = rest.substr(0, lf);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        text.Lines.emplace_back(line);
        if (lf == std::string_view::npos) break;
        rest.remove_prefix(lf + 1);
    }
    return text;
}

std::string Join(const IniText& text) {
    std::string out = text.Bom;
    for (const auto& line : text.Lines) out += line + text.Eol;
    return out;
}

// A section header's name, or nothing when the line is not a header.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = TrimBlanks(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    line.remove_prefix(1);
    const auto close = line.find(']');
    return TrimBlanks(line.substr(0, close));
}

// A key line's name; comments (';'), blank lines and headers have none. A line
// without '=' is a key without a value.
std::optional<std::string_view> KeyName(std::string_view line) {
    line = TrimBlanks(line);
    if (line.empty() || line.front() == ';' || line.front() == '[') return std::nullopt;
    return TrimBlanks(line.substr(0, line.find('=')));
}

std::string_view KeyValue(std::string_view line) {
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return {};
    std::string_view value = TrimBlanks(line.substr(eq + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

// Line range [begin, end) of a section's body (the lines after its header).
struct Range {
    std::size_t Header;
    std::size_t Begin;
    std::size_t End;
};

std::vector<Range> FindSections(const std::vector<std::string>& lines, std::string_view name) {
    std::vector<Range> found;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto header = SectionName(lines[i]);
        if (!header || !NamesEqual(*header, name)) continue;
        std::size_t end = i + 1;
        while (end < lines.size() && !SectionName(lines[end])) ++end;
        found.push_back({i, i + 1, end});
        i = end - 1;
    }
    return found;
}

bool Fail(long* lastError, long code) {
    if (lastError) *lastError = code;
    return false;
}

} // namespace

std::string GetProfileString(const std::string& section, const std::string& key, const std::string& defaultValue,
                             std::size_t bufferSize, const fs::path& file) {
    if (bufferSize == 0) return {};
    std::string result;
    bool found = false;
    if (file.is_absolute()) {
        std::string content;
        bool exists = false;
        try {
            std::lock_guard lock(g_iniMutex);
            exists = standin::ReadFileIfExists(file, content);
        } catch (const NativeError&) {
            exists = false; // a read never fails: the default comes back
        }
        if (exists) {
            const IniText text = Split(content);
            const auto sections = FindSections(text.Lines, TrimBlanks(section));
            if (!sections.empty()) {
                const auto& r = sections.front();
                for (std::size_t i = r.Begin; i < r.End; ++i) {
                    auto name = KeyName(text.Lines[i]);
                    if (name && NamesEqual(*name, TrimBlanks(key))) {
                        result = std::string(KeyValue(text.Lines[i]));
                        found = true;
                        break;
                    }
                }
            }
        }
    }
    return found ? detail::CutToUtf16Units(result, bufferSize - 1) : detail::ProfileDefault(defaultValue, bufferSize);
}

bool WriteProfileString(const std::optional<std::string>& section, const std::optional<std::string>& key,
                        const std::optional<std::string>& value, const fs::path& file, long* lastError) {
    if (lastError) *lastError = 0;
    if (!file.is_absolute()) return Fail(lastError, EINVAL);
    if (!section) {
        // No section, key or value only asks to flush a cache, which we do not keep.
        if (!key && !value) return true;
        return Fail(lastError, EINVAL);
    }
    if (!detail::ProfileWriteArgumentsValid(*section, key, value)) return Fail(lastError, EINVAL);
    const std::string_view sectionName = TrimBlanks(*section);
    const std::string_view keyName = key ? TrimBlanks(*key) : std::string_view{};

    std::lock_guard lock(g_iniMutex);
    try {
        // Write through a link to its target, as the Windows function does.
        std::error_code ec;
        const fs::path target = fs::is_symlink(file, ec) ? fs::weakly_canonical(file) : file;
        std::string content;
        const bool exists = standin::ReadFileIfExists(target, content);
        IniText text = Split(content);
        auto& lines = text.Lines;
        const auto sections = FindSections(lines, sectionName);
        bool changed = false;

        if (!key) {
            for (auto it = sections.rbegin(); it != sections.rend(); ++it)
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(it->Header),
                            lines.begin() + static_cast<std::ptrdiff_t>(it->End));
            changed = !sections.empty();
        } else if (!value) {
            if (!sections.empty()) {
                const auto& r = sections.front();
                for (std::size_t i = r.End; i-- > r.Begin;) {
                    auto name = KeyName(lines[i]);
                    if (name && NamesEqual(*name, keyName)) {
                        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
                        changed = true;
                    }
                }
            }
        } else if (sections.empty()) {
            lines.push_back("[" + std::string(sectionName) + "]");
            lines.push_back(std::string(keyName) + "=" + *value);
            changed = true;
        } else {
            const auto& r = sections.front();
            std::size_t lastContent = r.Header;
            bool replaced = false;
            for (std::size_t i = r.Begin; i < r.End && !replaced; ++i) {
                auto name = KeyName(lines[i]);
                if (name && NamesEqual(*name, keyName)) {
                    lines[i] = std::string(*name) + "=" + *value;
                    replaced = true;
                }
                if (!TrimBlanks(lines[i]).empty()) lastContent = i;
            }
            if (!replaced)
                lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastContent + 1),
                             std::string(keyName) + "=" + *value);
            changed = true;
        }

        if (changed || (!exists && key && value)) standin::WriteFileAtomically(target, Join(text), false);
        return true;
    } catch (const NativeError& e) {
        return Fail(lastError, e.NativeErrorCode());
    } catch (const fs::filesystem_error& e) {
        return Fail(lastError, e.code().value());
    }
}

} // namespace velquist::platform
