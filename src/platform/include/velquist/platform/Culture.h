#pragma once
#include <string>

namespace velquist::platform {

// The user's UI culture name in the "ll-CC" form ("de-DE", "pt-BR"); a bare
// language ("el") where the system names no region. Never empty: "en-US" when
// the system gives nothing usable (the C/POSIX locale on Linux).
std::string UiCultureName();

} // namespace velquist::platform
