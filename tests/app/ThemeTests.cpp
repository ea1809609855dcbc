#include <memory>

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPalette>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>

#include "AppTestSupport.h"
#include "Themes/Theme.h"
#include "Views/QmlLoading.h"

using velquist::themes::Theme;

namespace {

class ThemeTest : public velquist::testsupport::ExpectNoQtWarnings {
protected:
    void SetUp() override { _palette = QGuiApplication::palette(); }
    void TearDown() override {
        QGuiApplication::setPalette(_palette);
        Theme::Instance()->setFollowSystem(true);
        ExpectNoQtWarnings::TearDown();
    }

    static QPalette DarkPalette() {
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
        dark.setColor(QPalette::WindowText, Qt::white);
        return dark;
    }

    QPalette _palette;
};

TEST_F(ThemeTest, NamedVariantsBuildOnLightOrDark) {
    Theme* theme = Theme::Instance();
    EXPECT_EQ(Theme::VariantKeys(), (QStringList{"Light", "Dark", "Aquatic", "Desert", "Dusk", "NightSky"}));
    const std::pair<const char*, bool> cases[] = {{"Light", false},  {"Dark", true}, {"Aquatic", true},
                                                  {"Desert", false}, {"Dusk", true}, {"NightSky", true}};
    for (const auto& [key, dark] : cases) {
        theme->requestVariant(QString::fromLatin1(key));
        EXPECT_EQ(theme->ActualVariant(), QString::fromLatin1(key));
        EXPECT_EQ(theme->IsDark(), dark) << key;
        EXPECT_FALSE(theme->FollowSystem());
        EXPECT_EQ(theme->Background(), Theme::PaletteOf(QString::fromLatin1(key)).Background);
        // Text stays readable on the surface of every variant.
        EXPECT_GT(std::abs(theme->PrimaryText().lightness() - theme->Surface().lightness()), 120) << key;
    }
}

// Selected text in a text box is drawn on the accent: every variant's
// selected-text colour stands at least 4.5:1 on its accent.
TEST_F(ThemeTest, SelectedTextReadsOnTheAccentInEveryVariant) {
    Theme* theme = Theme::Instance();
    for (const QString& key : Theme::VariantKeys()) {
        const auto& palette = Theme::PaletteOf(key);
        EXPECT_GE(velquist::testsupport::ContrastRatio(palette.SelectedText, palette.Accent), 4.5)
            << key.toStdString() << ": " << palette.SelectedText.name().toStdString() << " on "
            << palette.Accent.name().toStdString();
        theme->requestVariant(key);
        EXPECT_EQ(theme->SelectedText(), palette.SelectedText) << key.toStdString();
    }
}

TEST_F(ThemeTest, UnknownVariantRequestsTheDefaultWhichIsTheSystemsChoice) {
    Theme* theme = Theme::Instance();
    QGuiApplication::setPalette(DarkPalette());
    theme->requestVariant(QStringLiteral("Desert"));
    theme->requestVariant(QStringLiteral("NoSuchVariant"));
    EXPECT_EQ(theme->RequestedVariant(), QString());
    EXPECT_EQ(theme->ActualVariant(), QStringLiteral("Dark"));
}

TEST_F(ThemeTest, FollowingTheSystemTracksThePalettesLightness) {
    Theme* theme = Theme::Instance();
    QGuiApplication::setPalette(_palette);
    theme->requestVariant(QStringLiteral("Dusk"));
    theme->setFollowSystem(true);
    EXPECT_EQ(theme->ActualVariant(), Theme::SystemPrefersDark() ? QStringLiteral("Dark") : QStringLiteral("Light"));

    QSignalSpy changed(theme, &Theme::changed);
    QGuiApplication::setPalette(DarkPalette());
    QCoreApplication::processEvents();
    EXPECT_EQ(theme->ActualVariant(), QStringLiteral("Dark"));
    EXPECT_GE(changed.count(), 1);

    // A variant picked by the user is kept whatever the system does.
    theme->requestVariant(QStringLiteral("Desert"));
    QGuiApplication::setPalette(_palette);
    QCoreApplication::processEvents();
    EXPECT_EQ(theme->ActualVariant(), QStringLiteral("Desert"));
}

TEST_F(ThemeTest, QmlSeesTheSameThemeAndEveryIconGlyphExistsInTheIconFont) {
    QQmlEngine engine;
    velquist::views::ConfigureEngine(engine);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Velquist
        QtObject {
            readonly property string variant: Theme.actualVariant
            readonly property string family: Theme.iconFontFamily
            readonly property var glyphs: [Icons.sidebar, Icons.language, Icons.globe, Icons.moon, Icons.sun,
                                           Icons.infoCircle, Icons.menu, Icons.information, Icons.success,
                                           Icons.warning, Icons.error]
        })",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    ASSERT_NE(object, nullptr) << component.errorString().toStdString();
    Theme::Instance()->requestVariant(QStringLiteral("NightSky"));
    EXPECT_EQ(object->property("variant").toString(), QStringLiteral("NightSky"));

    const QFont iconFont(object->property("family").toString());
    const QFontMetrics metrics(iconFont);
    const QVariantList glyphs = object->property("glyphs").toList();
    ASSERT_EQ(glyphs.size(), 11);
    for (const QVariant& glyph : glyphs) {
        const QString text = glyph.toString();
        ASSERT_EQ(text.size(), 1);
        EXPECT_TRUE(metrics.inFontUcs4(text.at(0).unicode())) << std::hex << static_cast<int>(text.at(0).unicode());
    }
}

TEST_F(ThemeTest, InterIsTheApplicationFont) { EXPECT_EQ(QGuiApplication::font().family(), QStringLiteral("Inter")); }

} // namespace
