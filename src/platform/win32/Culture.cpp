#include "velquist/platform/Culture.h"

#include "WinText.h"

namespace velquist::platform {

std::string UiCultureName() {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    int n = LCIDToLocaleName(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT), name, LOCALE_NAME_MAX_LENGTH, 0);
    if (n <= 1) n = GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH);
    if (n <= 1) return "en-US";
    return win32::ToUtf8(std::wstring_view(name, static_cast<std::size_t>(n - 1)));
}

} // namespace velquist::platform
