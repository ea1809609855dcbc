#pragma once
#include <string_view>

namespace velquist::utils {

// Whether a name (UTF-8) can be created as a plain file or folder of that name
// on Windows, whatever system we run on: not empty, "." or "..", none of
// / \ : * ? " < > | nor a control character, no dot or blank at the end, and
// no device name (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-9 and LPT0-9, also
// with the digits ¹ ² ³) in any letter case, with or without an extension.
// Windows opens the device for such a name instead of a file.
bool IsPlainFileName(std::string_view name);

} // namespace velquist::utils
