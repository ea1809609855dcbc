#include "Themes/Theme.h"

#include <array>

#include <QEvent>
#include <QGuiApplication>
#include <QJSEngine>
#include <QPalette>
#ifdef Q_OS_WIN
#include <QSettings>
#endif

namespace velquist::themes {

namespace {

QColor Rgb(unsigned rgb) { return QColor::fromRgb(rgb); }
QColor Rgba(unsigned rgb, int alpha) {
    QColor color = QColor::fromRgb(rgb);
    color.setAlpha(alpha);
    return color;
}

const std::array<ThemePalette, 6>& Palettes() {
    static const std::array<ThemePalette, 6> palettes{{
        {"Light", "Light", Rgb(0xF3F4F6), Rgb(0xFFFFFF), Rgb(0xE9ECF0), Rgb(0xDDE1E6), Rgb(0x1F2328), Rgb(0x5B6570),
         Rgb(0x2F6FEB), Rgb(0xFFFFFF), Rgba(0x000000, 16), Rgba(0x000000, 30), Rgba(0x2F6FEB, 36), Rgb(0xA2A9B2),
         Rgb(0xF4F5F7), Rgb(0xE6E9ED), Rgb(0xFFFFFF), Rgb(0x204BA0)},
        {"Dark", "Dark", Rgb(0x16181C), Rgb(0x212429), Rgb(0x2B2F35), Rgb(0x343840), Rgb(0xE6E8EB), Rgb(0x9BA3AE),
         Rgb(0x5B93FF), Rgb(0x0B1220), Rgba(0xFFFFFF, 20), Rgba(0xFFFFFF, 36), Rgba(0x5B93FF, 56), Rgb(0x737A85),
         Rgb(0x24272C), Rgb(0x2E3238), Rgb(0x0B1220), Rgb(0x314E88)},
        {"Aquatic", "Dark", Rgb(0x0B2230), Rgb(0x11303F), Rgb(0x173B4C), Rgb(0x22505F), Rgb(0xE0F4F8), Rgb(0x8FB9C6),
         Rgb(0x2EC4B6), Rgb(0x04201D), Rgba(0xFFFFFF, 20), Rgba(0xFFFFFF, 36), Rgba(0x2EC4B6, 56), Rgb(0x67909E),
         Rgb(0x133545), Rgb(0x1C4657), Rgb(0x04201D), Rgb(0x155953)},
        {"Desert", "Light", Rgb(0xF6EFE3), Rgb(0xFFFAF1), Rgb(0xEFE3CF), Rgb(0xE2D2B6), Rgb(0x3B2F22), Rgb(0x7A6650),
         Rgb(0xA85E1A), Rgb(0xFFFFFF), Rgba(0x3B2F22, 18), Rgba(0x3B2F22, 32), Rgba(0xA85E1A, 40), Rgb(0xB2A38D),
         Rgb(0xF7F0E4), Rgb(0xEBDFCB), Rgb(0xFFFFFF), Rgb(0x774312)},
        {"Dusk", "Dark", Rgb(0x1E1A2B), Rgb(0x2A2439), Rgb(0x332C45), Rgb(0x41385A), Rgb(0xEEE8F6), Rgb(0xA99EBF),
         Rgb(0xE58E6B), Rgb(0x2A1408), Rgba(0xFFFFFF, 20), Rgba(0xFFFFFF, 36), Rgba(0xE58E6B, 56), Rgb(0x807596),
         Rgb(0x2D273D), Rgb(0x3A3250), Rgb(0x2A1408), Rgb(0x704534)},
        {"NightSky", "Dark", Rgb(0x0A0F1F), Rgb(0x121A33), Rgb(0x18223F), Rgb(0x24315A), Rgb(0xE3E8F7), Rgb(0x8E9AC2),
         Rgb(0x7AA2FF), Rgb(0x0A1230), Rgba(0xFFFFFF, 20), Rgba(0xFFFFFF, 36), Rgba(0x7AA2FF, 56), Rgb(0x68749A),
         Rgb(0x151D39), Rgb(0x1F2A4D), Rgb(0x0A1230), Rgb(0x3B4F7C)},
    }};
    return palettes;
}

const ThemePalette* Find(const QString& key) {
    for (const auto& palette : Palettes()) {
        if (palette.Key == key) {
            return &palette;
        }
    }
    return nullptr;
}

} // namespace

Theme::Theme() : _actual(&Palettes()[0]) {
    if (qApp != nullptr) {
        qApp->installEventFilter(this);
    }
    _systemDark = SystemPrefersDark();
    Update();
}

Theme* Theme::Instance() {
    // Lives as long as the process; views of any engine share it.
    static Theme* instance = new Theme();
    return instance;
}

Theme* Theme::create(QQmlEngine*, QJSEngine*) {
    Theme* theme = Instance();
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

QStringList Theme::VariantKeys() {
    QStringList keys;
    for (const auto& palette : Palettes()) {
        keys << palette.Key;
    }
    return keys;
}

const ThemePalette& Theme::PaletteOf(const QString& key) {
    const ThemePalette* palette = Find(key);
    return palette != nullptr ? *palette : Palettes()[0];
}

void Theme::requestVariant(const QString& key) {
    const QString requested = Find(key) != nullptr ? key : QString();
    const bool settingsChanged = requested != _requested || _followSystem;
    _requested = requested;
    _followSystem = false;
    Update(settingsChanged);
}

void Theme::setFollowSystem(bool follow) {
    const bool settingsChanged = follow != _followSystem;
    _followSystem = follow;
    if (follow) {
        _systemDark = SystemPrefersDark();
    }
    Update(settingsChanged);
}

void Theme::RefreshSystemVariant() {
    _systemDark = SystemPrefersDark();
    Update();
}

bool Theme::SystemPrefersDark() {
#ifdef Q_OS_WIN
    QSettings personalize(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    const QVariant appsUseLightTheme = personalize.value(QStringLiteral("AppsUseLightTheme"));
    if (appsUseLightTheme.isValid()) {
        return appsUseLightTheme.toInt() == 0;
    }
#endif
    if (qApp == nullptr) {
        return false;
    }
    // Qt 6.4 has no colour-scheme hint: a dark window colour means a dark desktop.
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    return window.lightness() < 128;
}

bool Theme::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
        const bool dark = SystemPrefersDark();
        if (dark != _systemDark) {
            _systemDark = dark;
            Update();
        }
    }
    return QObject::eventFilter(watched, event);
}

void Theme::Update(bool settingsChanged) {
    const ThemePalette* next = nullptr;
    if (_followSystem || _requested.isEmpty()) {
        next = Find(_systemDark ? QStringLiteral("Dark") : QStringLiteral("Light"));
    } else {
        next = Find(_requested);
    }
    if (next != _actual || settingsChanged) {
        _actual = next;
        emit changed();
    }
}

} // namespace velquist::themes
