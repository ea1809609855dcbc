#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <ostream>
#include <string>
#include <chrono>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <velquist/platform/Errors.h>

#include "velquist/core/Services/Preferences.h"
#include "TestLog.h"

namespace fs = std::filesystem;
using velquist::models::NetworkEnum;
using velquist::services::Preferences;
using velquist::testing::ReadBytes;

namespace {

// Points the roaming folder at a temporary one and fixes the UI culture.
class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        _root = fs::temp_directory_path() /
                ("velquist-prefs-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(_root);
        fs::create_directories(_root);
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) _oldConfigHome = old;
        ::setenv("XDG_CONFIG_HOME", _root.c_str(), 1);
        Preferences::SetUiCultureSource([this] { return _uiCulture; });
    }

    void TearDown() override {
        Preferences::SetUiCultureSource({});
        if (_oldConfigHome) {
            ::setenv("XDG_CONFIG_HOME", _oldConfigHome->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        std::error_code ignored;
        fs::remove_all(_root, ignored);
    }

    fs::path Folder() const { return _root / "Velquist"; }
    fs::path File() const { return Folder() / "settings.txt"; }

    void WriteFile(const std::string& bytes) const {
        fs::create_directories(Folder());
        std::ofstream(File(), std::ios::binary) << bytes;
    }

    std::string FileBytes() const { return ReadBytes(File()); }

    fs::path _root;
    std::optional<std::string> _oldConfigHome;
    std::string _uiCulture = "en-US";
};

TEST_F(PreferencesTest, FileLivesInVelquistUnderTheRoamingFolder) {
    EXPECT_EQ(Preferences::FilePath(), _root / "Velquist" / "settings.txt");
}

// ---------------------------------------------------------------- Get

struct GetCase {
    const char* name;
    std::string content;
    const char* key;
    const char* expected;
};

void PrintTo(const GetCase& c, std::ostream* os) { *os << c.name; }

class PreferencesGet : public PreferencesTest, public ::testing::WithParamInterface<GetCase> {};

TEST_P(PreferencesGet, ReadsTheFirstMatchingEntry) {
    WriteFile(GetParam().content);
    EXPECT_EQ(Preferences::Get(GetParam().key, "<default>"), GetParam().expected);
}

// A literal's bytes, NULs included.
template <std::size_t N>
std::string Bytes(const char (&literal)[N]) {
    return std::string(literal, N - 1);
}

const std::string Utf16LeLanguage = Bytes("\xFF\xFEL\0a\0n\0g\0u\0a\0g\0e\0=\0d\0e\0-\0D\0E\0");
const std::string Utf16BeLanguage = Bytes("\xFE\xFF\0L\0a\0n\0g\0u\0a\0g\0e\0=\0p\0l");

INSTANTIATE_TEST_SUITE_P(
    Cases, PreferencesGet,
    ::testing::Values(
        GetCase{"KeyInOtherCase", "language=de-DE", "Language", "de-DE"},
        GetCase{"AskedInOtherCase", "Language=de-DE\r\n", "LANGUAGE", "de-DE"},
        GetCase{"FirstOfTwoWins", "Language=de-DE\r\nLanguage=fr-FR\r\n", "Language", "de-DE"},
        GetCase{"EmptyValueIsNoDefault", "Language=\r\n", "Language", ""},
        GetCase{"BlankValueIsEmpty", "Language=   \t\r\n", "Language", ""},
        GetCase{"Trimmed", "  Language \t=  de-DE  \r\n", "Language", "de-DE"},
        GetCase{"UnicodeSpaceTrimmed", "\xC2\xA0Language\xE3\x80\x80=\xE2\x80\x83pt\xC2\xA0", "Language", "pt"},
        GetCase{"FurtherEqualsBelongToValue", "Language = a=b=c", "Language", "a=b=c"},
        GetCase{"CommentIgnored", "#Language=de-DE\nLanguage=it-IT", "Language", "it-IT"},
        GetCase{"CommentKeyNotReadable", "#Language=de-DE", "#Language", "<default>"},
        GetCase{"BlankThenHashIsAnEntry", " #Language=de-DE", "#Language", "de-DE"},
        GetCase{"LeadingEqualsIsNoEntry", "=Language=de-DE", "Language", "<default>"},
        GetCase{"LeadingEqualsIsNoEntryForEmptyKey", "=x", "", "<default>"},
        GetCase{"BlankKeyIsAnEntry", " =x", "", "x"},
        GetCase{"LineWithoutEquals", "Language de-DE", "Language", "<default>"},
        GetCase{"GarbageAround", "%%%\n\x01\x02\x03\nLanguage=de-DE\n}}}{{{\n", "Language", "de-DE"},
        GetCase{"CrLineEnds", "A=1\rLanguage=ro\rB=2", "Language", "ro"},
        GetCase{"LfLineEnds", "A=1\nLanguage=uk\nB=2\n", "Language", "uk"},
        GetCase{"MixedLineEnds", "A=1\r\n\rB=2\n\r\nLanguage=el\r", "B", "2"},
        GetCase{"Utf8Bom", "\xEF\xBB\xBFLanguage=de-DE\r\n", "Language", "de-DE"},
        GetCase{"Utf16LeBom", Utf16LeLanguage, "Language", "de-DE"},
        GetCase{"Utf16BeBom", Utf16BeLanguage, "Language", "pl"},
        GetCase{"BomOnly", "\xEF\xBB\xBF", "Language", "<default>"},
        GetCase{"InvalidUtf8Replaced",
                "Language=a\xFF"
                "b",
                "Language",
                "a\xEF\xBF\xBD"
                "b"},
        GetCase{"NulBytes", Bytes("\0\0\0\nLanguage=fi-FI\n\0"), "Language", "fi-FI"},
        GetCase{"NonAsciiValue", "Language=\xE4\xB8\xAD\xE6\x96\x87", "Language", "\xE4\xB8\xAD\xE6\x96\x87"},
        GetCase{"OtherKey", "NetworkEnum=1", "Language", "<default>"},
        GetCase{"EmptyFile", "", "Language", "<default>"}),
    [](const ::testing::TestParamInfo<GetCase>& info) { return std::string(info.param.name); });

TEST_F(PreferencesTest, MissingFileOrFolderGivesTheDefault) {
    EXPECT_EQ(Preferences::Get("Language", "fallback"), "fallback");
    fs::create_directories(Folder());
    EXPECT_EQ(Preferences::Get("Language", "fallback"), "fallback");
}

TEST_F(PreferencesTest, UnreadableFileCountsAsMissing) {
    fs::create_directories(File()); // a folder where the file should be
    EXPECT_EQ(Preferences::Get("Language", "fallback"), "fallback");
    EXPECT_EQ(Preferences::GetNetwork(), NetworkEnum::China);
    EXPECT_EQ(Preferences::GetLanguage("en-US"), "en-US");
}

TEST_F(PreferencesTest, RoamingFolderUnderARegularFileGivesTheDefault) {
    const fs::path blocker = _root / "file";
    std::ofstream(blocker) << "x";
    ::setenv("XDG_CONFIG_HOME", (blocker / "config").c_str(), 1);
    EXPECT_EQ(Preferences::Get("Language", "fallback"), "fallback");
}

TEST_F(PreferencesTest, BinaryFileGivesDefaultsWithoutFailing) {
    std::mt19937 random(7);
    std::string bytes(64 * 1024, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' || bytes[i] == '\r') bytes[i] = 'x'; // one single line without an entry start
    }
    bytes[0] = '=';
    WriteFile(bytes);
    EXPECT_EQ(Preferences::Get("Language", "fallback"), "fallback");
    EXPECT_EQ(Preferences::GetNetwork(), NetworkEnum::China);
}

TEST_F(PreferencesTest, HugeFileIsReadToTheEnd) {
    std::string content;
    content.reserve(24 * 1024 * 1024);
    const std::string garbage = "no entry on this line, just text to fill the file up\r\n";
    while (content.size() < 20 * 1024 * 1024) content += garbage;
    content += "Language=ro\r\n";
    WriteFile(content);
    EXPECT_EQ(Preferences::Get("Language", "fallback"), "ro");

    Preferences::Set("NetworkEnum", "2");
    EXPECT_EQ(FileBytes(), "Language=ro\r\nNetworkEnum=2\r\n");
}

// ---------------------------------------------------------------- Set

struct SetCase {
    const char* name;
    std::optional<std::string> content;
    const char* key;
    const char* value;
    const char* expected;
};

void PrintTo(const SetCase& c, std::ostream* os) { *os << c.name; }

class PreferencesSet : public PreferencesTest, public ::testing::WithParamInterface<SetCase> {};

TEST_P(PreferencesSet, RewritesTheFile) {
    if (GetParam().content) WriteFile(*GetParam().content);
    Preferences::Set(GetParam().key, GetParam().value);
    EXPECT_EQ(FileBytes(), GetParam().expected);
    EXPECT_FALSE(fs::exists(Folder() / "settings.txt.tmp"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreferencesSet,
    ::testing::Values(
        SetCase{"NoFile", std::nullopt, "Language", "fr-FR", "Language=fr-FR\r\n"},
        SetCase{"KeepsFirstSpelling", "language=de-DE", "Language", "fr-FR", "language=fr-FR\r\n"},
        SetCase{"AppendsNewKey", "Language=de-DE\n", "NetworkEnum", "1", "Language=de-DE\r\nNetworkEnum=1\r\n"},
        SetCase{"DuplicatesMergeAtFirstPlaceWithLastValue", "Language=a\nNetworkEnum=1\nLanguage=b\n", "NetworkEnum",
                "2", "Language=b\r\nNetworkEnum=2\r\n"},
        SetCase{"DropsCommentsBlanksAndNonEntries", "# plain comment\n\n   \n=bad\nno equals\nLanguage=de-DE\n",
                "Language", "it-IT", "Language=it-IT\r\n"},
        SetCase{"CarriesCommentsWithEquals", "# note=x\nLanguage=de-DE", "Language", "it-IT",
                "# note=x\r\nLanguage=it-IT\r\n"},
        SetCase{"BlankHashLineBecomesTrimmedEntry", " #k = v \nLanguage=de", "Language", "pl",
                "#k=v\r\nLanguage=pl\r\n"},
        SetCase{"TrimsExistingEntries", "  Language  =  de-DE  \r\n", "NetworkEnum", "0",
                "Language=de-DE\r\nNetworkEnum=0\r\n"},
        SetCase{"EmptyValue", "Language=de-DE", "Language", "", "Language=\r\n"},
        SetCase{"DropsBom", "\xEF\xBB\xBFLanguage=de-DE\r\n", "NetworkEnum", "1",
                "Language=de-DE\r\nNetworkEnum=1\r\n"},
        SetCase{"Utf16BecomesUtf8", Utf16LeLanguage, "NetworkEnum", "2", "Language=de-DE\r\nNetworkEnum=2\r\n"},
        SetCase{"InvalidBytesBecomeReplacementCharacters", "X=\xC3\x28\n", "Language", "el",
                "X=\xEF\xBF\xBD(\r\nLanguage=el\r\n"},
        SetCase{"CrOnlyFile", "A=1\rB=2\r", "C", "3", "A=1\r\nB=2\r\nC=3\r\n"},
        SetCase{"ValueWithEquals", std::nullopt, "Key", "a=b", "Key=a=b\r\n"},
        SetCase{"NonAsciiValue", std::nullopt, "Language", "\xE4\xB8\xAD", "Language=\xE4\xB8\xAD\r\n"}),
    [](const ::testing::TestParamInfo<SetCase>& info) { return std::string(info.param.name); });

TEST_F(PreferencesTest, SetThenGetRoundTrips) {
    Preferences::Set("Language", "zh-TW");
    Preferences::Set("NetworkEnum", "1");
    Preferences::Set("Language", "da-DK");
    EXPECT_EQ(Preferences::Get("Language", ""), "da-DK");
    EXPECT_EQ(Preferences::Get("networkenum", ""), "1");
    EXPECT_EQ(FileBytes(), "Language=da-DK\r\nNetworkEnum=1\r\n");
}

TEST_F(PreferencesTest, SetFailsClearlyWhenTheFolderCannotBeCreated) {
    const fs::path blocker = _root / "file";
    std::ofstream(blocker) << "x";
    ::setenv("XDG_CONFIG_HOME", (blocker / "config").c_str(), 1);
    try {
        Preferences::Set("Language", "de-DE");
        FAIL() << "no error";
    } catch (const velquist::platform::NativeError& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr("settings folder"));
        EXPECT_THAT(error.what(), ::testing::HasSubstr((blocker / "config" / "Velquist").string()));
        EXPECT_NE(error.NativeErrorCode(), 0);
    }
    EXPECT_EQ(ReadBytes(blocker), "x");
}

// The new content goes to a new file that then takes the name: the old file is
// never rewritten in place, so a crash or a full disk mid-write leaves it whole.
// (A second name for the old file still shows the old bytes afterwards.)
TEST_F(PreferencesTest, AWriteNeverChangesTheOldFileInPlace) {
    const std::string old = "Language=de-DE\r\n# note=kept\r\nNetworkEnum=1\r\n";
    WriteFile(old);
    fs::create_hard_link(File(), Folder() / "old-settings");
    Preferences::Set("Language", "fr-FR");
    std::ifstream in(Folder() / "old-settings", std::ios::binary);
    const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, old);
    EXPECT_EQ(Preferences::Get("Language", ""), "fr-FR");
}

TEST_F(PreferencesTest, UnreadableFileIsNotReplaced) {
    fs::create_directories(File() / "inside");
    try {
        Preferences::Set("Language", "fr-FR");
        FAIL() << "no error";
    } catch (const velquist::platform::NativeError& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr("Could not read the settings file"));
    }
    EXPECT_TRUE(fs::is_directory(File() / "inside"));
}

TEST_F(PreferencesTest, AStaleTemporaryFileDoesNotDisturbAWrite) {
    WriteFile("Language=de-DE\r\n");
    std::ofstream(Folder() / "settings.txt.tmp") << "half written from a crash";
    Preferences::Set("NetworkEnum", "2");
    EXPECT_EQ(FileBytes(), "Language=de-DE\r\nNetworkEnum=2\r\n");
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(Folder())) ++files;
    EXPECT_EQ(files, 2); // the settings and the stale file: the write left nothing of its own
}

TEST_F(PreferencesTest, SetRejectsTextsThatWouldBreakTheLineFormat) {
    WriteFile("Language=de-DE\r\n");
    using velquist::platform::ArgumentError;
    EXPECT_THROW(Preferences::Set("", "x"), ArgumentError);
    EXPECT_THROW(Preferences::Set("A=B", "x"), ArgumentError);
    EXPECT_THROW(Preferences::Set("Language\r\nNetworkEnum", "1"), ArgumentError);
    EXPECT_THROW(Preferences::Set("Language", "de-DE\r\nNetworkEnum=2"), ArgumentError);
    EXPECT_THROW(Preferences::Set("Language", "de-DE\rX=1"), ArgumentError);
    EXPECT_EQ(FileBytes(), "Language=de-DE\r\n");
}

TEST_F(PreferencesTest, ConcurrentWritersLoseNothingAndReadersSeeWholeFiles) {
    Preferences::Set("Stable", "yes");
    std::atomic<bool> stop{false};
    std::atomic<bool> reading{false};
    std::atomic<int> badReads{0};
    std::thread reader([&] {
        while (!stop.load()) {
            if (Preferences::Get("Stable", "missing") != "yes") ++badReads;
            reading = true;
        }
    });
    // The writers start once the reader reads.
    const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!reading.load() && std::chrono::steady_clock::now() < patience) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!reading.load()) {
        stop = true;
        reader.join();
        FAIL() << "the reader never read";
    }
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([t] {
            for (int i = 0; i < 25; ++i) Preferences::Set("Key" + std::to_string(t), std::to_string(i));
        });
    }
    for (auto& writer : writers) writer.join();
    stop = true;
    reader.join();

    EXPECT_EQ(badReads.load(), 0);
    for (int t = 0; t < 4; ++t) EXPECT_EQ(Preferences::Get("Key" + std::to_string(t), ""), "24");
    EXPECT_EQ(Preferences::Get("Stable", ""), "yes");
}

// ---------------------------------------------------------------- region

struct NetworkCase {
    const char* name;
    std::optional<std::string> content;
    int expected;
};

void PrintTo(const NetworkCase& c, std::ostream* os) { *os << c.name; }

class PreferencesNetwork : public PreferencesTest, public ::testing::WithParamInterface<NetworkCase> {};

TEST_P(PreferencesNetwork, ParsesNumberOrExactName) {
    if (GetParam().content) WriteFile(*GetParam().content);
    EXPECT_EQ(static_cast<int>(Preferences::GetNetwork()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreferencesNetwork,
    ::testing::Values(NetworkCase{"NoFile", std::nullopt, 0}, NetworkCase{"NoKey", "Language=de-DE", 0},
                      NetworkCase{"One", "NetworkEnum=1", 1}, NetworkCase{"Name", "NetworkEnum=USEast", 1},
                      NetworkCase{"SouthEast", "NetworkEnum=SouthEast", 2},
                      NetworkCase{"ChinaName", "NetworkEnum=China", 0},
                      NetworkCase{"WrongCaseName", "NetworkEnum=useast", 0}, NetworkCase{"Empty", "NetworkEnum=", 0},
                      NetworkCase{"Seven", "NetworkEnum=7", 7}, NetworkCase{"Negative", "NetworkEnum=-3", -3},
                      NetworkCase{"Plus", "NetworkEnum=+2", 2}, NetworkCase{"Blanks", "NetworkEnum=  2  ", 2},
                      NetworkCase{"KeyCase", "networkenum=2", 2}, NetworkCase{"TooLarge", "NetworkEnum=99999999999", 0},
                      NetworkCase{"IntMax", "NetworkEnum=2147483647", 2147483647},
                      NetworkCase{"Fraction", "NetworkEnum=1.5", 0}, NetworkCase{"Hex", "NetworkEnum=0x1", 0},
                      NetworkCase{"PlusMinus", "NetworkEnum=+-1", 0},
                      NetworkCase{"Words", "NetworkEnum=USEast SouthEast", 0}),
    [](const ::testing::TestParamInfo<NetworkCase>& info) { return std::string(info.param.name); });

TEST_F(PreferencesTest, SetNetworkWritesTheDecimalNumber) {
    Preferences::SetNetwork(2);
    EXPECT_EQ(FileBytes(), "NetworkEnum=2\r\n");
    EXPECT_EQ(Preferences::GetNetwork(), NetworkEnum::SouthEast);
    Preferences::SetNetwork(-12);
    EXPECT_EQ(FileBytes(), "NetworkEnum=-12\r\n");
    EXPECT_EQ(static_cast<int>(Preferences::GetNetwork()), -12);
}

// ---------------------------------------------------------------- language

struct LanguageCase {
    const char* uiCulture;
    const char* expected;
};

void PrintTo(const LanguageCase& c, std::ostream* os) { *os << "UI culture " << c.uiCulture; }

class PreferencesLanguage : public PreferencesTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(PreferencesLanguage, DerivesTheDefaultFromTheUiCulture) {
    _uiCulture = GetParam().uiCulture;
    EXPECT_EQ(Preferences::GetLanguage("fallback"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreferencesLanguage,
    ::testing::Values(LanguageCase{"pt-BR", "pt"}, LanguageCase{"de-AT", "fallback"}, LanguageCase{"tr-TR", "tr"},
                      LanguageCase{"ru-RS", "ru-RS"}, LanguageCase{"de-DE", "de-DE"}, LanguageCase{"zh-CN", "zh-CN"},
                      LanguageCase{"zh-HK", "fallback"}, LanguageCase{"el-GR", "el"}, LanguageCase{"el", "el"},
                      LanguageCase{"uk-UA", "uk"}, LanguageCase{"ro-MD", "ro"}, LanguageCase{"en-GB", "fallback"},
                      LanguageCase{"en-US", "en-US"}, LanguageCase{"fr-CA", "fallback"}, LanguageCase{"ZH-tw", "ZH-tw"},
                      LanguageCase{"ru-RU", "fallback"}, LanguageCase{"", "fallback"}));

TEST_F(PreferencesTest, SavedLanguageWinsUnchanged) {
    _uiCulture = "pt-BR";
    WriteFile("Language=Klingon\r\n");
    EXPECT_EQ(Preferences::GetLanguage("en-US"), "Klingon");
    WriteFile("Language=\r\n");
    EXPECT_EQ(Preferences::GetLanguage("en-US"), "");
}

TEST_F(PreferencesTest, UiCultureComesFromThePlatformByDefault) {
    Preferences::SetUiCultureSource({});
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::optional<std::string> saved[3];
    for (int i = 0; i < 3; ++i) {
        if (const char* value = std::getenv(names[i])) saved[i] = value;
    }
    ::setenv("LC_ALL", "pt_BR.UTF-8", 1);
    EXPECT_EQ(Preferences::GetLanguage("en-US"), "pt");
    ::setenv("LC_ALL", "de_AT.UTF-8", 1);
    EXPECT_EQ(Preferences::GetLanguage("en-US"), "en-US");
    for (int i = 0; i < 3; ++i) {
        if (saved[i]) {
            ::setenv(names[i], saved[i]->c_str(), 1);
        } else {
            ::unsetenv(names[i]);
        }
    }
}

TEST(PreferencesCultureName, AcceptsCultureNamesOnly) {
    for (const char* name : {"en-US", "de-DE", "el", "pt", "zh-Hans-CN", "zh-TW", "es-419", "sr-Latn-RS", "fil-PH",
                             "ca-ES-valencia", "EN-us"}) {
        EXPECT_TRUE(Preferences::IsCultureName(name)) << name;
    }
    for (const char* name : {"", "e", "english", "en_US", "en-", "-US", "en--US", "en-U", "en US", "de-DE ", "../../x",
                             "12-34", "en-US-toolongsubtag", "\xC3\xA9n-US", "en-US\r\n"}) {
        EXPECT_FALSE(Preferences::IsCultureName(name)) << name;
    }
}

} // namespace
