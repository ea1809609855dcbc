#include "velquist/platform/Culture.h"

#include <cstdlib>
#include <string_view>

namespace velquist::platform {

namespace {

bool IsLetters(std::string_view s) {
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    return !s.empty();
}

// "de_DE.UTF-8@euro" -> "de-DE"; "" when the locale names no language.
std::string CultureFromLocale(std::string_view locale) {
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale.empty() || locale == "C" || locale == "POSIX") return {};
    const auto sep = locale.find_first_of("_-");
    std::string_view language = locale.substr(0, sep);
    if (language.size() < 2 || language.size() > 3 || !IsLetters(language)) return {};
    std::string name;
    for (char c : language) name += static_cast<char>(c | 0x20);
    if (sep != std::string_view::npos) {
        std::string_view region = locale.substr(sep + 1);
        if (region.size() == 2 && IsLetters(region)) {
            name += '-';
            for (char c : region) name += static_cast<char>(c & ~0x20);
        }
    }
    return name;
}

} // namespace

std::string UiCultureName() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value) continue;
        // The first variable that is set decides, as for the C library.
        const std::string name = CultureFromLocale(value);
        return name.empty() ? "en-US" : name;
    }
    return "en-US";
}

} // namespace velquist::platform
