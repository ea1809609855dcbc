#pragma once
// The per-user settings store: "settings.txt" in "Velquist" under the roaming
// application-data folder, key=value lines. Nothing is kept in memory: every
// read parses the file anew, every write rewrites it.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "velquist/core/Models/NetworkEnum.h"

namespace velquist::services {

class Preferences {
public:
    // The value of the first entry whose key equals `key` (ignoring case);
    // defaultValue when the file is missing, cannot be read, or has no such
    // entry. Never throws.
    static std::string Get(std::string_view key, std::string_view defaultValue);

    // Stores value under key, keeping the other entries in their order. The file
    // is written beside the old one and renamed over it, so a failed write keeps
    // the old file. Failure: NativeError with a clear text (the caller logs it);
    // ArgumentError for a key that cannot be stored as one line (empty, with "="
    // or a line break) or a value with a line break.
    static void Set(std::string_view key, std::string_view value);

    // The "NetworkEnum" setting: a decimal number (any int) or a region name
    // spelled exactly; China otherwise. Never throws.
    static models::NetworkEnum GetNetwork();
    static void SetNetwork(int num);

    // The "Language" setting as saved. Without one: the UI culture name when it
    // is an accepted code, else its language when that is one, else
    // defaultString. Never throws.
    static std::string GetLanguage(std::string_view defaultString);

    // Whether the text has the form of a culture name ("el", "de-DE",
    // "zh-Hans-CN", "es-419"): a language of 2 or 3 letters, then subtags of 2
    // to 8 letters or digits, joined by "-". Start-up uses it to fall back to
    // "en-US" when the saved language is no culture name.
    static bool IsCultureName(std::string_view name);

    // The settings file's path.
    static std::filesystem::path FilePath();

    // Replaces the source of the operating system's UI culture name (tests);
    // an empty function restores the platform's.
    static void SetUiCultureSource(std::function<std::string()> source);
};

} // namespace velquist::services
