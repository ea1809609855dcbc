#include "velquist/core/Utils/FileNames.h"

#include <array>

#include "velquist/core/Utils/TextEncoding.h"

namespace velquist::utils {
namespace {

bool IsDeviceDigit(std::string_view digit) {
    // Windows counts the superscript digits one to three as port numbers too.
    // UTF-8 of U+00B9, U+00B2 and U+00B3.
    static constexpr std::array<std::string_view, 3> Superscripts = {"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};
    if (digit.size() == 1) return digit[0] >= '0' && digit[0] <= '9';
    for (const auto superscript : Superscripts) {
        if (digit == superscript) return true;
    }
    return false;
}

bool IsWindowsDeviceName(std::string_view name) {
    // The device is named by the part before the first dot, blanks after it
    // ignored: "NUL .txt" and "aux.tar.gz" are devices too.
    std::string_view stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
    for (const std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
        if (text::EqualsIgnoreAsciiCase(stem, device)) return true;
    }
    if (stem.size() < 4) return false;
    const std::string_view port = stem.substr(0, 3);
    return (text::EqualsIgnoreAsciiCase(port, "COM") || text::EqualsIgnoreAsciiCase(port, "LPT")) &&
           IsDeviceDigit(stem.substr(3));
}

} // namespace

bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
            c == '|') {
            return false;
        }
    }
    if (name.back() == '.' || name.back() == ' ') return false;
    return !IsWindowsDeviceName(name);
}

} // namespace velquist::utils
