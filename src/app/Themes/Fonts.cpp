#include "Themes/Fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

namespace velquist::themes {

QStringList LoadBundledFonts() {
    static const char* const files[] = {
        ":/fonts/Inter-Regular.otf", ":/fonts/Inter-Medium.otf",          ":/fonts/Inter-SemiBold.otf",
        ":/fonts/Inter-Bold.otf",    ":/fonts/MaterialIcons-Regular.ttf",
    };
    QStringList families;
    for (const char* file : files) {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
        if (id >= 0) {
            for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
                if (!families.contains(family)) {
                    families << family;
                }
            }
        }
    }
    if (families.contains(QStringLiteral("Inter"))) {
        QFont font(QStringLiteral("Inter"));
        font.setPixelSize(14);
        QGuiApplication::setFont(font);
    }
    return families;
}

} // namespace velquist::themes
