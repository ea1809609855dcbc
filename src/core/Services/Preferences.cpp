#include "velquist/core/Services/Preferences.h"
#include "velquist/core/Utils/TextEncoding.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include <velquist/platform/AtomicFile.h>
#include <velquist/platform/Culture.h>
#include <velquist/platform/Errors.h>
#include <velquist/platform/KnownFolders.h>
#include <velquist/platform/Utf8.h>

namespace velquist::services {

namespace {

using platform::ArgumentError;
using platform::NativeError;

constexpr std::string_view LanguageKey = "Language";
constexpr std::string_view NetworkKey = "NetworkEnum";

constexpr std::array<std::string_view, 16> AcceptedCultureCodes = {"da-DK", "de-DE", "el",    "en-US", "es-ES", "fi-FI",
                                                                   "fr-FR", "it-IT", "pl",    "pt",    "ro",    "ru-RS",
                                                                   "tr",    "uk",    "zh-CN", "zh-TW"};

// ---------------------------------------------------------------- text helpers

using platform::utf8::ReplacementCharacter;

std::string DecodeUtf16(std::string_view bytes, bool bigEndian) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        units += static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    }
    std::string out = platform::utf8::FromUtf16(units);
    if (bytes.size() % 2 != 0) platform::utf8::Append(out, ReplacementCharacter);
    return out;
}

std::string DecodeUtf32(std::string_view bytes, bool bigEndian) {
    std::string out;
    std::size_t i = 0;
    for (; i + 3 < bytes.size(); i += 4) {
        char32_t cp = 0;
        for (int k = 0; k < 4; ++k) {
            const auto b = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(bigEndian ? k : 3 - k)]);
            cp = (cp << 8) | b;
        }
        platform::utf8::Append(out, cp); // a surrogate or a value beyond U+10FFFF gives U+FFFD
    }
    if (i < bytes.size()) platform::utf8::Append(out, ReplacementCharacter);
    return out;
}

// The file's text as UTF-8. A byte-order mark picks the encoding (UTF-8,
// UTF-16 or UTF-32, either byte order) and is dropped; without one the bytes
// are UTF-8.
std::string DecodeText(std::string_view bytes) {
    auto startsWith = [&](std::initializer_list<unsigned char> mark) {
        if (bytes.size() < mark.size()) return false;
        std::size_t i = 0;
        for (unsigned char m : mark) {
            if (static_cast<unsigned char>(bytes[i++]) != m) return false;
        }
        return true;
    };
    if (startsWith({0xEF, 0xBB, 0xBF})) return platform::utf8::Sanitize(bytes.substr(3));
    if (startsWith({0xFF, 0xFE, 0x00, 0x00})) return DecodeUtf32(bytes.substr(4), false);
    if (startsWith({0x00, 0x00, 0xFE, 0xFF})) return DecodeUtf32(bytes.substr(4), true);
    if (startsWith({0xFF, 0xFE})) return DecodeUtf16(bytes.substr(2), false);
    if (startsWith({0xFE, 0xFF})) return DecodeUtf16(bytes.substr(2), true);
    return platform::utf8::Sanitize(bytes);
}

// Lines ended by CR LF, LF or CR; a last line without an ending counts.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(text.substr(start, i - start));
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// White space as the settings file knows it: ASCII white space and the Unicode
// space and line separators, as UTF-8.
constexpr std::string_view WhiteSpace[] = {
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80"};

std::string_view Trim(std::string_view text) {
    bool changed = true;
    while (changed && !text.empty()) {
        changed = false;
        for (std::string_view space : WhiteSpace) {
            if (text.starts_with(space)) {
                text.remove_prefix(space.size());
                changed = true;
            }
            if (text.ends_with(space)) {
                text.remove_suffix(space.size());
                changed = true;
            }
        }
    }
    return text;
}

struct Entry {
    std::string_view key;
    std::string_view value;
};

// An entry is a line whose first "=" stands after at least one character.
std::optional<Entry> ParseEntry(std::string_view line) {
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || equals == 0) return std::nullopt;
    return Entry{Trim(line.substr(0, equals)), Trim(line.substr(equals + 1))};
}

// ---------------------------------------------------------------- file access

std::filesystem::path SettingsFolder() { return platform::RoamingAppDataFolder() / "Velquist"; }

std::string PathText(const std::filesystem::path& path) {
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

enum class ReadOutcome { Read, Missing, Failed };

struct ReadResult {
    ReadOutcome outcome = ReadOutcome::Missing;
    std::string bytes;
    std::error_code error;
};

ReadResult ReadFileBytes(const std::filesystem::path& path) {
    ReadResult result;
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) {
        result.outcome = ReadOutcome::Missing;
        return result;
    }
    if (std::filesystem::is_directory(status)) {
        result.outcome = ReadOutcome::Failed;
        result.error = std::make_error_code(std::errc::is_a_directory);
        return result;
    }
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        result.outcome = ReadOutcome::Failed;
        result.error = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
        return result;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) {
        result.outcome = ReadOutcome::Failed;
        result.error = std::make_error_code(std::errc::io_error);
        return result;
    }
    result.outcome = ReadOutcome::Read;
    result.bytes = std::move(buffer).str();
    return result;
}

[[noreturn]] void ThrowFileError(const std::string& what, const std::filesystem::path& path, std::error_code error) {
    throw NativeError(what + " '" + PathText(path) + "': " + error.message(), error.value());
}

// ---------------------------------------------------------------- state

std::mutex& WriteMutex() {
    static std::mutex mutex;
    return mutex;
}

std::mutex& CultureSourceMutex() {
    static std::mutex mutex;
    return mutex;
}

std::function<std::string()>& CultureSource() {
    static std::function<std::string()> source;
    return source;
}

std::string CurrentUiCultureName() {
    std::function<std::string()> source;
    {
        std::lock_guard lock(CultureSourceMutex());
        source = CultureSource();
    }
    return source ? source() : platform::UiCultureName();
}

bool IsAcceptedCode(std::string_view name) {
    for (std::string_view code : AcceptedCultureCodes) {
        if (utils::text::EqualsIgnoreAsciiCase(code, name)) return true;
    }
    return false;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

std::optional<int> ParseInt32(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

} // namespace

std::filesystem::path Preferences::FilePath() { return SettingsFolder() / "settings.txt"; }

std::string Preferences::Get(std::string_view key, std::string_view defaultValue) {
    try {
        const ReadResult file = ReadFileBytes(FilePath());
        if (file.outcome != ReadOutcome::Read) return std::string(defaultValue);
        const std::string text = DecodeText(file.bytes);
        for (std::string_view line : SplitLines(text)) {
            if (Trim(line).empty() || line.front() == '#') continue;
            const auto entry = ParseEntry(line);
            if (entry && utils::text::EqualsIgnoreAsciiCase(entry->key, key)) return std::string(entry->value);
        }
        return std::string(defaultValue);
    } catch (...) {
        try {
            return std::string(defaultValue);
        } catch (...) {
            return {};
        }
    }
}

void Preferences::Set(std::string_view key, std::string_view value) {
    if (key.empty() || key.find_first_of("=\r\n") != std::string_view::npos) {
        throw ArgumentError("key: a settings key must be one line of text without \"=\".");
    }
    if (value.find_first_of("\r\n") != std::string_view::npos) {
        throw ArgumentError("value: a settings value must be one line of text.");
    }

    std::lock_guard lock(WriteMutex());
    const std::filesystem::path folder = SettingsFolder();
    const std::filesystem::path file = folder / "settings.txt";

    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) ThrowFileError("Could not create the settings folder", folder, ec);

    // Ordered entries; keys compare ignoring case and keep the spelling and the
    // place under which they were first added.
    std::vector<std::pair<std::string, std::string>> entries;
    auto put = [&entries](std::string_view k, std::string_view v) {
        for (auto& [existingKey, existingValue] : entries) {
            if (utils::text::EqualsIgnoreAsciiCase(existingKey, k)) {
                existingValue = std::string(v);
                return;
            }
        }
        entries.emplace_back(std::string(k), std::string(v));
    };

    const ReadResult old = ReadFileBytes(file);
    if (old.outcome == ReadOutcome::Failed) {
        // Going on would drop the entries that could not be read.
        ThrowFileError("Could not read the settings file", file, old.error);
    }
    if (old.outcome == ReadOutcome::Read) {
        const std::string text = DecodeText(old.bytes);
        for (std::string_view line : SplitLines(text)) {
            if (const auto entry = ParseEntry(line)) put(entry->key, entry->value);
        }
    }
    put(key, platform::utf8::Sanitize(value));

    std::string content;
    for (const auto& [k, v] : entries) {
        content += k;
        content += '=';
        content += v;
        content += "\r\n";
    }

    // A crash or a full disk leaves the old file whole.
    platform::WriteFileAtomically(file, content);
}

models::NetworkEnum Preferences::GetNetwork() {
    try {
        const std::string text = Get(NetworkKey, "0");
        if (const auto number = ParseInt32(text)) return static_cast<models::NetworkEnum>(*number);
        if (text == "China") return models::NetworkEnum::China;
        if (text == "USEast") return models::NetworkEnum::USEast;
        if (text == "SouthEast") return models::NetworkEnum::SouthEast;
    } catch (...) {}
    return models::NetworkEnum::China;
}

void Preferences::SetNetwork(int num) { Set(NetworkKey, std::to_string(num)); }

std::string Preferences::GetLanguage(std::string_view defaultString) {
    std::string candidate;
    try {
        const std::string ui = CurrentUiCultureName();
        if (IsAcceptedCode(ui)) {
            candidate = ui;
        } else {
            const std::string language = ui.substr(0, ui.find_first_of("-_"));
            candidate = IsAcceptedCode(language) ? language : std::string(defaultString);
        }
    } catch (...) {
        candidate = std::string(defaultString);
    }
    return Get(LanguageKey, candidate);
}

bool Preferences::IsCultureName(std::string_view name) {
    if (name.empty() || name.size() > 85) return false;
    std::size_t start = 0;
    bool first = true;
    while (true) {
        const std::size_t dash = name.find('-', start);
        const std::string_view part = name.substr(start, dash == std::string_view::npos ? name.npos : dash - start);
        if (first) {
            if (part.size() < 2 || part.size() > 3) return false;
            for (char c : part) {
                if (!IsAsciiLetter(c)) return false;
            }
        } else {
            if (part.size() < 2 || part.size() > 8) return false;
            for (char c : part) {
                if (!IsAsciiLetter(c) && !IsAsciiDigit(c)) return false;
            }
        }
        if (dash == std::string_view::npos) return true;
        first = false;
        start = dash + 1;
    }
}

void Preferences::SetUiCultureSource(std::function<std::string()> source) {
    std::lock_guard lock(CultureSourceMutex());
    CultureSource() = std::move(source);
}

} // namespace velquist::services
