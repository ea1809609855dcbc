#pragma once
#include <QStringList>

namespace velquist::themes {

// Loads the typefaces built into the program (Inter for text, Material Icons
// for the icon glyphs) and makes Inter the application font. Returns the
// families that loaded. Inter has no Chinese: those characters come from Qt's
// font fallback over the system's fonts (Windows: Microsoft YaHei/JhengHei;
// Debian: fonts-wqy-microhei, which scripts/deps.sh installs).
QStringList LoadBundledFonts();

} // namespace velquist::themes
