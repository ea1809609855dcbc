#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "velquist/core/i18n/TextLookup.h"
#include "velquist/platform/Errors.h"

using velquist::i18n::CanonicalCultureName;
using velquist::i18n::ParentCulture;
using velquist::i18n::ParseStringTable;
using velquist::i18n::TextLookup;

namespace {

// A small set of tables shaped like the real ones.
void Fill(TextLookup& lookup) {
    lookup.RegisterTable("", {{"About.Title", "About"},
                              {"MessageBox.OK", "OK"},
                              {"MainView.Title", "Toolbox"},
                              {"Only.Neutral", "neutral text"},
                              {"Blank.Everywhere", " \t "}});
    lookup.RegisterTable("pt", {{"About.Title", "Sobre"}, {"MessageBox.OK", "OK"}, {"MainView.Title", "Caixa"}});
    lookup.RegisterTable("de-DE", {{"About.Title", "Info"}, {"MainView.Title", "  "}});
    lookup.RegisterTable("zh-CN", {{"About.Title", "关于"}, {"MessageBox.OK", "确认"}, {"MainView.Title", "工具箱"}});
    lookup.CarryTable("ru-RS", {{"About.Title", "О программе"}});
    lookup.CarryTable("tu", {{"About.Title", "Hakkında"}});
}

TEST(TextLookupTest, NothingBeforeTablesThenFallbackChain) {
    TextLookup lookup;
    EXPECT_FALSE(lookup.HasTables());
    EXPECT_EQ(lookup.Find("MessageBox.OK"), std::nullopt);
    EXPECT_EQ(lookup.Get("MessageBox.OK", "OK"), "OK");
    EXPECT_EQ(lookup.Get("MessageBox.Yes", "Yes"), "Yes");

    Fill(lookup);
    lookup.Register("en-US");
    struct Case {
        const char* Culture;
        const char* Key;
        const char* Expected;
    };
    const Case cases[] = {
        {"en-US", "About.Title", "About"},         // no table of its own: neutral
        {"zh-CN", "MessageBox.OK", "确认"},        // the culture's own table
        {"zh-CN", "Only.Neutral", "neutral text"}, // not in it: the neutral text
        {"pt-BR", "About.Title", "Sobre"},         // regional culture: its language's table
        {"pt", "MainView.Title", "Caixa"},
        {"ru-RS", "About.Title", "About"}, // carried, never consulted
        {"tr", "About.Title", "About"},
        {"fr-FR", "MainView.Title", "Toolbox"}, // no table, no parent table
        {"de-DE", "About.Title", "Info"},
        {"de-DE", "MainView.Title", "Toolbox"},  // blank: the start culture's text
        {"zh-CN", "No.Such.Key", "No.Such.Key"}, // in no table: the key itself
        {"en-US", "Blank.Everywhere", "Blank.Everywhere"},
        {"zh-CN", "messagebox.ok", "messagebox.ok"}, // keys compare exactly
    };
    for (const Case& c : cases) {
        lookup.SetCurrentCulture(c.Culture);
        EXPECT_EQ(lookup.Find(c.Key), std::string(c.Expected)) << c.Culture << " " << c.Key;
        EXPECT_EQ(lookup.Get(c.Key, "fallback"), c.Expected) << c.Culture << " " << c.Key;
    }
    ASSERT_NE(lookup.CarriedTable("ru-RS"), nullptr);
    EXPECT_EQ(lookup.CarriedTable("ru-RS")->at("About.Title"), "О программе");
    EXPECT_EQ(lookup.CarriedTable("de-DE"), nullptr);
}

TEST(TextLookupTest, StartCultureServesWhatTheCurrentOneLeavesBlank) {
    TextLookup lookup;
    Fill(lookup);
    lookup.Register("zh-CN");
    EXPECT_EQ(lookup.StartCulture(), "zh-CN");
    EXPECT_EQ(lookup.CurrentCulture(), "zh-CN");
    EXPECT_EQ(lookup.Find("MainView.Title"), "工具箱");
    lookup.SetCurrentCulture("de-DE");
    // Blank in German: step 3 takes the start culture's merged table.
    EXPECT_EQ(lookup.Find("MainView.Title"), "工具箱");
    EXPECT_EQ(lookup.StartCulture(), "zh-CN");
}

TEST(TextLookupTest, SettingTheCurrentCultureAgainDoesNothing) {
    TextLookup lookup;
    Fill(lookup);
    lookup.Register("en-US");
    EXPECT_TRUE(lookup.SetCurrentCulture("zh-CN"));
    const int merges = lookup.MergeCount();
    EXPECT_FALSE(lookup.SetCurrentCulture("zh-CN"));
    EXPECT_EQ(lookup.MergeCount(), merges);
    EXPECT_EQ(lookup.Find("About.Title"), "关于");
    // Switching away and back makes the table anew.
    EXPECT_TRUE(lookup.SetCurrentCulture("pt"));
    EXPECT_TRUE(lookup.SetCurrentCulture("zh-CN"));
    EXPECT_EQ(lookup.MergeCount(), merges + 2);
}

TEST(TextLookupTest, ReplacedTableIsSeenAtOnce) {
    TextLookup lookup;
    Fill(lookup);
    lookup.Register("zh-CN");
    EXPECT_EQ(lookup.Find("About.Title"), "关于");
    lookup.RegisterTable("zh-CN", {{"About.Title", "关于我们"}});
    EXPECT_EQ(lookup.Find("About.Title"), "关于我们");
}

TEST(TextLookupTest, TableCultureAndParent) {
    TextLookup lookup;
    Fill(lookup);
    EXPECT_EQ(lookup.TableCultureFor("pt-BR"), "pt");
    EXPECT_EQ(lookup.TableCultureFor("zh-CN"), "zh-CN");
    EXPECT_EQ(lookup.TableCultureFor("ru-RS"), "");
    EXPECT_EQ(lookup.TableCultureFor("en-US"), "");
    EXPECT_EQ(ParentCulture("pt-BR"), "pt");
    EXPECT_EQ(ParentCulture("zh-Hant-TW"), "zh-Hant");
    EXPECT_EQ(ParentCulture("el"), "");
}

TEST(TextLookupTest, CultureNamesAreSpelledAsACultureObjectSpellsThem) {
    const std::pair<const char*, const char*> cases[] = {
        {"PL", "pl"},
        {"pl", "pl"},
        {"zh-cn", "zh-CN"},
        {"ZH-TW", "zh-TW"},
        {"DE-DE", "de-DE"},
        {"de-de", "de-DE"},
        {"En-uS", "en-US"},
        {"ru-rs", "ru-RS"},
        {"TU", "tu"},
        {"zh-hant-tw", "zh-Hant-TW"},
        {"ES-419", "es-419"},
        {"sr-LATN-rs", "sr-Latn-RS"},
        {"", ""},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(CanonicalCultureName(name), expected) << name;
    }
}

TEST(TextLookupTest, CultureNamesInAnyCaseReachTheirTables) {
    TextLookup lookup;
    Fill(lookup);
    lookup.Register("ZH-cn");
    EXPECT_EQ(lookup.StartCulture(), "zh-CN");
    EXPECT_EQ(lookup.Find("MessageBox.OK"), "确认");
    const std::pair<const char*, const char*> cases[] = {
        {"PT", "Sobre"}, {"pt-br", "Sobre"}, {"DE-DE", "Info"}, {"zh-cn", "关于"}, {"RU-RS", "About"},
    };
    for (const auto& [culture, expected] : cases) {
        lookup.SetCurrentCulture(culture);
        EXPECT_EQ(lookup.Find("About.Title"), std::string(expected)) << culture;
        EXPECT_EQ(lookup.CurrentCulture(), CanonicalCultureName(culture));
    }
    EXPECT_EQ(lookup.TableCultureFor("ZH-CN"), "zh-CN");
    // The same culture in another spelling is no switch.
    lookup.SetCurrentCulture("zh-CN");
    const int merges = lookup.MergeCount();
    EXPECT_FALSE(lookup.SetCurrentCulture("ZH-cn"));
    EXPECT_EQ(lookup.MergeCount(), merges);
}

TEST(TextLookupTest, ParsesTablesAndRefusesOtherJson) {
    auto table = ParseStringTable(R"({"A.B": "text", "C.D": "line\r\nbreak"})");
    EXPECT_EQ(table.at("A.B"), "text");
    EXPECT_EQ(table.at("C.D"), "line\r\nbreak");
    for (const char* bad : {"", "[1,2]", "{\"A\": 1}", "{\"A\": \"x\"", "null"}) {
        EXPECT_THROW(ParseStringTable(bad), velquist::platform::ArgumentError) << bad;
    }
}

} // namespace
