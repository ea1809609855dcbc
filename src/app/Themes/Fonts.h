#pragma once
#include <QStringList>

namespace velquist::themes {

// Loads the typefaces built into the program (Inter for text, Material Icons
// for the icon glyphs) and makes Inter the application font. Returns the
// families that loaded.
QStringList LoadBundledFonts();

} // namespace velquist::themes
