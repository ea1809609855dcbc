#include "ScopedTestState.h"

#include "velquist/platform/Ini.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace velquist::platform;
namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr long kInvalidParameter = ERROR_INVALID_PARAMETER;
#else
constexpr long kInvalidParameter = EINVAL;
#endif

class IniTest : public ::testing::Test {
protected:
    fs::path File(const std::string& name = "test.ini") const { return _dir.Path() / name; }
    std::string Read(const std::string& section, const std::string& key, const std::string& def = "<default>",
                     std::size_t size = 1024) const {
        return GetProfileString(section, key, def, size, File());
    }

    vqtest::TempDir _dir;
};

TEST_F(IniTest, MissingFileSectionOrKeyGivesTheDefault) {
    EXPECT_EQ(Read("Any", "Key"), "<default>");
    vqtest::WriteText(File(), "[Present]\r\nKey=value\r\n");
    EXPECT_EQ(Read("Absent", "Key"), "<default>");
    EXPECT_EQ(Read("Present", "Other"), "<default>");
    EXPECT_EQ(Read("Present", "Key"), "value");
    // Trailing blanks of the default are dropped, as the Windows function does.
    EXPECT_EQ(Read("Present", "Other", "  spaced  "), "  spaced");
}

TEST_F(IniTest, NamesAreMatchedWithoutCaseAndBlanksAreTrimmed) {
    vqtest::WriteText(File(), "[  Scanner Settings ]\r\n   Yellow Point  =   on the left  \r\nQuoted=\"  kept  \"\r\n");
    EXPECT_EQ(Read("scanner settings", "YELLOW POINT"), "on the left");
    EXPECT_EQ(Read("Scanner Settings", "quoted"), "  kept  ");
}

TEST_F(IniTest, ValueIsCutToTheBufferLessOne) {
    const std::string longValue(2000, 'x');
    ASSERT_TRUE(WriteProfileString("S", "Long", longValue, File()));
    EXPECT_EQ(Read("S", "Long"), std::string(1023, 'x'));
    EXPECT_EQ(Read("S", "Long", "", 5), "xxxx");
    EXPECT_EQ(Read("S", "Long", "", 1), "");
    EXPECT_EQ(Read("S", "Missing", "abcdef", 4), "abc");
}

TEST_F(IniTest, WriteCreatesFileAndSectionThenUpdatesInPlace) {
    long error = -1;
    ASSERT_TRUE(WriteProfileString("Main", "Key", "one", File(), &error));
    EXPECT_EQ(error, 0);
    ASSERT_TRUE(WriteProfileString("MAIN", "KEY", "two", File()));
    ASSERT_TRUE(WriteProfileString("Main", "Second", "2", File()));
    ASSERT_TRUE(WriteProfileString("Other", "Key", "other", File()));
    EXPECT_EQ(Read("Main", "Key"), "two");
    EXPECT_EQ(Read("Main", "Second"), "2");
    EXPECT_EQ(Read("Other", "Key"), "other");
    const std::string text = vqtest::ReadText(File());
    // Replaced, not added twice.
    EXPECT_EQ(text.find("one"), std::string::npos) << text;
    EXPECT_EQ(text.find("two"), text.rfind("two")) << text;
}

TEST_F(IniTest, WritesKeepOtherSectionsAndComments) {
    vqtest::WriteText(File(), "; scanner file\r\n[A]\r\n; about x\r\nx=1\r\ny=2\r\n\r\n[B]\r\nz=3\r\n");
    ASSERT_TRUE(WriteProfileString("A", "x", "10", File()));
    ASSERT_TRUE(WriteProfileString("A", "new", "n", File()));
    ASSERT_TRUE(WriteProfileString("B", "y", std::nullopt, File())); // a key of another section
    EXPECT_EQ(Read("A", "x"), "10");
    EXPECT_EQ(Read("A", "y"), "2");
    EXPECT_EQ(Read("A", "new"), "n");
    EXPECT_EQ(Read("B", "z"), "3");
    const std::string text = vqtest::ReadText(File());
    EXPECT_NE(text.find("; scanner file"), std::string::npos) << text;
    EXPECT_NE(text.find("; about x"), std::string::npos) << text;
#ifndef _WIN32
    EXPECT_EQ(text, "; scanner file\r\n[A]\r\n; about x\r\nx=10\r\ny=2\r\nnew=n\r\n\r\n[B]\r\nz=3\r\n");
#endif
}

TEST_F(IniTest, NoValueDeletesTheKeyAndNoKeyDeletesTheSection) {
    vqtest::WriteText(File(), "[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n");
    ASSERT_TRUE(WriteProfileString("a", "X", std::nullopt, File()));
    EXPECT_EQ(Read("A", "x"), "<default>");
    EXPECT_EQ(Read("A", "y"), "2");
    ASSERT_TRUE(WriteProfileString("A", std::nullopt, std::nullopt, File()));
    EXPECT_EQ(Read("A", "y"), "<default>");
    EXPECT_EQ(Read("B", "z"), "3");
    // Deleting what is not there succeeds.
    EXPECT_TRUE(WriteProfileString("A", "x", std::nullopt, File()));
    EXPECT_TRUE(WriteProfileString("Nope", std::nullopt, std::nullopt, File()));
    EXPECT_EQ(Read("B", "z"), "3");
}

TEST_F(IniTest, RelativePathIsRefused) {
    const fs::path relative = "velquist-relative-test.ini";
    long error = 0;
    EXPECT_FALSE(WriteProfileString("S", "K", "V", relative, &error));
    EXPECT_EQ(error, kInvalidParameter);
    EXPECT_EQ(GetProfileString("S", "K", "fallback", 1024, relative), "fallback");
    EXPECT_FALSE(fs::exists(relative));
}

TEST_F(IniTest, InputThatWouldBreakTheFileIsRefusedAndTheFileStays) {
    const std::string original = "[S]\r\nK=V\r\n";
    vqtest::WriteText(File(), original);
    struct Case {
        std::optional<std::string> Section, Key, Value;
    };
    const std::vector<Case> cases = {
        {"S", "K", "line\r\n[Injected]"},
        {"S", "K\nX", "v"},
        {"S]", "K", "v"},
        {"S\n", "K", "v"},
        {"S", "a=b", "v"},
        {"", "K", "v"},
        {"S", "", "v"},
        {"S", "[K", "v"},
        {std::nullopt, "K", "v"},
        {"S", "K", "\xC0\xAF"},
        {"S", "\xED\xA0\x80", "v"},
        {"S\xE0\x80\xAF", "K", "v"},
    };
    for (const auto& c : cases) {
        long error = 0;
        EXPECT_FALSE(WriteProfileString(c.Section, c.Key, c.Value, File(), &error))
            << c.Section.value_or("<none>") << "|" << c.Key.value_or("<none>");
        EXPECT_EQ(error, kInvalidParameter);
    }
    EXPECT_EQ(vqtest::ReadText(File()), original);
}

TEST_F(IniTest, MissingFolderIsAFailureWithTheSystemCode) {
    long error = 0;
    EXPECT_FALSE(WriteProfileString("S", "K", "V", _dir.Path() / "no-such-folder" / "x.ini", &error));
    EXPECT_NE(error, 0);
    EXPECT_FALSE(fs::exists(_dir.Path() / "no-such-folder"));
}

#ifndef _WIN32
TEST_F(IniTest, FolderUnderARegularFileIsAFailureWithEnotdir) {
    vqtest::WriteText(File("plain"), "x");
    long error = 0;
    EXPECT_FALSE(WriteProfileString("S", "K", "V", File("plain") / "x.ini", &error));
    EXPECT_EQ(error, ENOTDIR);
    EXPECT_EQ(GetProfileString("S", "K", "d", 1024, File("plain") / "x.ini"), "d");
}

TEST_F(IniTest, LineEndingsAndByteOrderMarkOfTheFileAreKept) {
    vqtest::WriteText(File(), "\xEF\xBB\xBF[S]\nK=V\n");
    ASSERT_TRUE(WriteProfileString("S", "L", "W", File()));
    EXPECT_EQ(vqtest::ReadText(File()), "\xEF\xBB\xBF[S]\nK=V\nL=W\n");
    EXPECT_EQ(Read("S", "K"), "V");
}

TEST_F(IniTest, CutNeverSplitsACharacter) {
    ASSERT_TRUE(WriteProfileString("S", "K", "a\xC3\xA9\xF0\x9F\x98\x80z", File())); // a é 😀 z
    EXPECT_EQ(Read("S", "K", "", 3), "a\xC3\xA9");                                   // a é
    EXPECT_EQ(Read("S", "K", "", 4), "a\xC3\xA9");                                   // the emoji takes two UTF-16 units
    EXPECT_EQ(Read("S", "K", "", 5), "a\xC3\xA9\xF0\x9F\x98\x80");
}
#endif

} // namespace
