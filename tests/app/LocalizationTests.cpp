#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocale>
#include <QQmlComponent>
#include <QQmlEngine>

#include "App.h"
#include "AppTestSupport.h"
#include "i18n/Localizer.h"
#include "i18n/StringTableTranslator.h"
#include "velquist/core/i18n/TextLookup.h"
#include "velquist/core/Utils/Extensions.h"
#include "velquist/platform/Errors.h"

using velquist::i18n::TextLookup;

namespace {

TEST(TextLookupTest, BuiltInEnglishTableHoldsTheHeaderTexts) {
    TextLookup lookup;
    velquist::i18n::Localizer localizer(lookup);
    localizer.RegisterBuiltInTables();
    EXPECT_EQ(lookup.Find("MainView.AppName"), "RU Virazozivuv Ivurevo");
    EXPECT_EQ(lookup.Find("MainView.Title"), "Toolbox");
    EXPECT_EQ(lookup.Find("MainView.NetworkServerTips"),
              "Network server:\r\nThe selected server can affect the file download speed. Please choose a server "
              "based on your region.");
    EXPECT_EQ(lookup.Find("InnerLogin.VerificationCode"), "Verification code");
}

class LocalizationTest : public velquist::testsupport::ExpectNoQtWarnings {
protected:
    void TearDown() override {
        TextLookup::Default().SetCurrentCulture("en-US");
        ExpectNoQtWarnings::TearDown();
    }
};

TEST_F(LocalizationTest, TranslatorServesKeysToQsTrIdAndACultureChangeReevaluates) {
    TextLookup::Default().RegisterTable("xx-XX", {{"MainView.Title", "Kutu"}});
    velquist::i18n::Localizer localizer(TextLookup::Default());

    QQmlEngine engine;
    localizer.AttachEngine(engine);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        Item {
            property string key: "MainView.Title"
            property string title: qsTrId("MainView.Title")
            property string dynamic: qsTrId(key)
            property string unknown: qsTrId("No.Such.Key")
            function titleNow() { return qsTrId("MainView.Title"); }
            property string viaFunction: titleNow()
        })",
                      QUrl());
    std::unique_ptr<QObject> item(component.create());
    ASSERT_NE(item, nullptr) << component.errorString().toStdString();
    EXPECT_EQ(item->property("title").toString(), QStringLiteral("Toolbox"));
    EXPECT_EQ(item->property("dynamic").toString(), QStringLiteral("Toolbox"));
    EXPECT_EQ(item->property("unknown").toString(), QStringLiteral("No.Such.Key"));

    EXPECT_TRUE(localizer.SetCulture("xx-XX"));
    EXPECT_EQ(item->property("title").toString(), QStringLiteral("Kutu"));
    EXPECT_EQ(item->property("dynamic").toString(), QStringLiteral("Kutu"));
    EXPECT_EQ(item->property("viaFunction").toString(), QStringLiteral("Kutu"));

    EXPECT_TRUE(localizer.SetCulture("en-US"));
    EXPECT_EQ(item->property("title").toString(), QStringLiteral("Toolbox"));
}

TEST_F(LocalizationTest, PickingALanguageSwitchesTheByteSizeDecimalSeparator) {
    velquist::i18n::Localizer localizer(TextLookup::Default());
    ASSERT_TRUE(localizer.SetCulture("de-DE"));
    EXPECT_EQ(velquist::utils::Extensions::BytesToHuman(1536), "1,50 KB");
    ASSERT_TRUE(localizer.SetCulture("en-US"));
    EXPECT_EQ(velquist::utils::Extensions::BytesToHuman(1536), "1.50 KB");
    QLocale::setDefault(QLocale::system());
}

TEST(StringTableTranslatorTest, IsNeverEmptyAndAnswersNothingWithoutTables) {
    TextLookup empty;
    velquist::i18n::StringTableTranslator translator(empty);
    EXPECT_FALSE(translator.isEmpty());
    EXPECT_TRUE(translator.translate("", "MainView.Title").isNull());
    EXPECT_TRUE(translator.translate("", "").isNull());
}

// A text bound without arguments is shown as the table holds it: doubled
// braces stay doubled, a placeholder stays a placeholder.
TEST(StringTableTranslatorTest, ATextWithoutArgumentsIsServedUnchanged) {
    TextLookup lookup;
    lookup.RegisterTable(std::string(TextLookup::NeutralCulture),
                         {{"Test.Braces", "Downloading {{1:F2}}% of {0} }} {{"}, {"Test.Plain", "Plain"}});
    lookup.Register("en-US");
    velquist::i18n::StringTableTranslator translator(lookup);
    EXPECT_EQ(translator.translate("", "Test.Braces"), QStringLiteral("Downloading {{1:F2}}% of {0} }} {{"));
    EXPECT_EQ(translator.translate("", "Test.Plain"), QStringLiteral("Plain"));
}

TEST_F(LocalizationTest, QsTrIdShowsATableTextWithDoubledBracesAsItStands) {
    velquist::i18n::Localizer localizer(TextLookup::Default());
    QQmlEngine engine;
    localizer.AttachEngine(engine);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        Item {
            property string download: qsTrId("RuntimeLibrary.DownloadFormat")
        })",
                      QUrl());
    std::unique_ptr<QObject> item(component.create());
    ASSERT_NE(item, nullptr) << component.errorString().toStdString();
    EXPECT_EQ(item->property("download").toString(), QStringLiteral("Downloading {{1:F2}}%"));
    ASSERT_TRUE(localizer.SetCulture("zh-CN"));
    EXPECT_EQ(item->property("download").toString(), QStringLiteral("下载中 {{1:F2}}%"));
}

// Qt's own texts (the file dialog's buttons) come in the start culture's
// language from the start, not only after a language is picked.
TEST_F(LocalizationTest, QtsOwnTextsSpeakTheStartCultureFromTheStart) {
    velquist::i18n::Localizer* running = velquist::i18n::Localizer::Current();
    ASSERT_NE(running, nullptr);
    {
        TextLookup lookup;
        velquist::i18n::Localizer starting(lookup);
        starting.RegisterBuiltInTables();
        starting.Register("de-DE");
        starting.Install();
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
        EXPECT_EQ(qtTrId("MessageBox.Cancel"), QStringLiteral("Abbrechen"));
    }
    running->Install(); // the test program's own facility again
    EXPECT_EQ(velquist::i18n::Localizer::Current(), running);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

class StartupCultureTest : public testing::Test {
protected:
    void SetUp() override {
        _folder = std::filesystem::temp_directory_path() /
                  ("velquist-culture-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                   std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(_folder / "Velquist");
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) {
            _oldConfigHome = old;
        }
        ::setenv("XDG_CONFIG_HOME", _folder.c_str(), 1);
    }
    void TearDown() override {
        if (_oldConfigHome) {
            ::setenv("XDG_CONFIG_HOME", _oldConfigHome->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        std::filesystem::remove_all(_folder);
    }
    void SaveLanguage(const std::string& language) {
        std::ofstream(_folder / "Velquist" / "settings.txt") << "Language=" << language << "\n";
    }

    std::filesystem::path _folder;
    std::optional<std::string> _oldConfigHome;
};

TEST_F(StartupCultureTest, SavedCultureIsTakenAndTextThatIsNoCultureFallsBackToEnglish) {
    const std::pair<const char*, const char*> cases[] = {
        {"de-DE", "de-DE"},
        {"zh-TW", "zh-TW"},
        {"pl", "pl"},
        // Any letter case, as a culture object reads it.
        {"PL", "pl"},
        {"zh-cn", "zh-CN"},
        {"DE-DE", "de-DE"},
        {"ZH-tw", "zh-TW"},
        {"not a culture!", "en-US"},
        {"../../etc", "en-US"},
    };
    for (const auto& [saved, expected] : cases) {
        SaveLanguage(saved);
        EXPECT_EQ(velquist::App::StartupCulture(), expected) << saved;
    }
}

} // namespace
