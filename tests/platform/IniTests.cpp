#include "ScopedTestState.h"

#include "velquist/platform/Ini.h"
#include "velquist/platform/Utf8.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cerrno>
#include <string_view>

using namespace velquist::platform;
namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr long kInvalidParameter = ERROR_INVALID_PARAMETER;
constexpr long kAccessDenied = ERROR_ACCESS_DENIED;
#else
constexpr long kInvalidParameter = EINVAL;
constexpr long kAccessDenied = EACCES;
#endif

// A UTF-16 LE file's bytes: the byte-order mark, then the text's code units.
std::string Utf16LeFile(std::u16string_view units) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : units) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

std::string Utf16LeFile(std::string_view utf8) { return Utf16LeFile(velquist::platform::utf8::ToUtf16(utf8)); }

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

TEST_F(IniTest, AReadOnlyFileIsNotWrittenAndEveryWriteFails) {
    const std::string original = "[S]\r\nK=V\r\n";
    vqtest::WriteText(File(), original);
    // The read-only attribute on Windows; on Linux a file no one may write,
    // which the stand-in refuses itself (the superuser could write it).
    const auto writeBits = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    fs::permissions(File(), writeBits, fs::perm_options::remove);
    struct Writable {
        fs::path File;
        ~Writable() {
            std::error_code ignored;
            fs::permissions(File, fs::perms::owner_write, fs::perm_options::add, ignored);
        }
    } writableAtTheEnd{File()};
#ifdef _WIN32
    // Wine run by root opens a read-only file for writing anyway (the attribute
    // is the Unix write bits there, which root passes): such a system cannot
    // show the rule.
    const HANDLE probe = CreateFileW(File().wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        GTEST_SKIP() << "this system lets the user write a read-only file";
    }
#endif
    struct Case {
        const char* Name;
        std::optional<std::string> Key, Value;
    };
    for (const Case& c : {Case{"change", "K", "W"}, Case{"add", "New", "1"}, Case{"delete a key", "K", std::nullopt},
                          Case{"delete a section", std::nullopt, std::nullopt}}) {
        long error = 0;
        EXPECT_FALSE(WriteProfileString("S", c.Key, c.Value, File(), &error)) << c.Name;
        EXPECT_EQ(error, kAccessDenied) << c.Name;
    }
    EXPECT_EQ(vqtest::ReadText(File()), original);
    EXPECT_EQ(Read("S", "K"), "V");

    fs::permissions(File(), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_TRUE(WriteProfileString("S", "K", "W", File()));
    EXPECT_EQ(Read("S", "K"), "W");
}

TEST_F(IniTest, WritesChangeTheFileInPlaceSoItsLinksSeeThem) {
    vqtest::WriteText(File(), "[S]\r\nK=V\r\n");
    const fs::path link = File("link.ini");
    fs::create_hard_link(File(), link);
#ifndef _WIN32
    ASSERT_EQ(::chmod(File().c_str(), 0604), 0);
    struct stat before {};
    ASSERT_EQ(::stat(File().c_str(), &before), 0);
#endif
    ASSERT_TRUE(WriteProfileString("S", "K", "changed", File()));
    ASSERT_TRUE(WriteProfileString("T", "New", "1", File()));
    ASSERT_TRUE(WriteProfileString("S", "K", std::nullopt, File()));

    EXPECT_EQ(GetProfileString("T", "New", "", 1024, link), "1");
    EXPECT_EQ(GetProfileString("S", "K", "gone", 1024, link), "gone");
    EXPECT_EQ(vqtest::ReadText(link), vqtest::ReadText(File()));
#ifndef _WIN32
    EXPECT_EQ(fs::hard_link_count(File()), 2u);
    struct stat after {};
    ASSERT_EQ(::stat(File().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0604u);
#endif
}

TEST_F(IniTest, AUtf16FileWithAByteOrderMarkIsReadAndWrittenAsUtf16) {
    // A comment line holding a lone surrogate, which no conversion keeps.
    std::u16string comment = u"; \u6CE8";
    comment += static_cast<char16_t>(0xD800);
    const std::string commentLine = Utf16LeFile(comment + u"\r\n").substr(2);
    vqtest::WriteText(File(), Utf16LeFile("[\xE6\x89\xAB\xE6\x8F\x8F]\r\nK=\xE5\x80\xBC\r\n") + commentLine +
                                  Utf16LeFile("[B]\r\nz=3\r\n").substr(2));
    EXPECT_EQ(Read("\xE6\x89\xAB\xE6\x8F\x8F", "K"), "\xE5\x80\xBC"); // 扫描, 值
    EXPECT_EQ(Read("B", "z"), "3");

    ASSERT_TRUE(WriteProfileString("\xE6\x89\xAB\xE6\x8F\x8F", "K", "\xE6\x96\xB0", File()));     // 新
    ASSERT_TRUE(WriteProfileString("\xE6\x89\xAB\xE6\x8F\x8F", "L", "\xF0\x9F\x98\x80", File())); // 😀
    ASSERT_TRUE(WriteProfileString("Neu", "T", "\xC3\xBC", File()));                              // ü
    EXPECT_EQ(vqtest::ReadText(File()),
              Utf16LeFile("[\xE6\x89\xAB\xE6\x8F\x8F]\r\nK=\xE6\x96\xB0\r\n") + commentLine +
                  Utf16LeFile("L=\xF0\x9F\x98\x80\r\n[B]\r\nz=3\r\n[Neu]\r\nT=\xC3\xBC\r\n").substr(2));
    EXPECT_EQ(Read("\xE6\x89\xAB\xE6\x8F\x8F", "K"), "\xE6\x96\xB0");
    EXPECT_EQ(Read("\xE6\x89\xAB\xE6\x8F\x8F", "L"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(Read("Neu", "T"), "\xC3\xBC");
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

// Exact bytes: Wine's own profile functions write the whole file anew, so this
// runs against the stand-in only.
TEST_F(IniTest, EveryLineTheWriteDoesNotChangeKeepsItsBytesAndEnding) {
    struct Case {
        const char* Name;
        std::string Before;
        std::optional<std::string> Section, Key, Value;
        std::string After;
    };
    const std::vector<Case> cases{
        {"a key replaced among mixed endings", "; mixed\n[A]\r\nx = 1\n  y=2 \r\n[B]\nz=3", "A", "y", "20",
         "; mixed\n[A]\r\nx = 1\ny=20\r\n[B]\nz=3"},
        {"a key added after a last line without an ending", "[A]\r\nx=1\n[B]\nz=3", "B", "w", "4",
         "[A]\r\nx=1\n[B]\nz=3\nw=4\n"},
        {"a section added", "[A]\nx=1\r\n", "C", "k", "v", "[A]\nx=1\r\n[C]\r\nk=v\r\n"},
        {"a key deleted", "; c\n[A]\r\nx=1\ny=2\r\n", "A", "x", std::nullopt, "; c\n[A]\r\ny=2\r\n"},
        {"a section deleted", "[A]\nx=1\n[B]\r\nz=3\r\n", "A", std::nullopt, std::nullopt, "[B]\r\nz=3\r\n"},
        {"the file the yellow-point page creates, switched off",
         "\n[VAVidedi3V_LOG]\r\nlevel = DEBUG\r\n[VAVidedi3V_DEBUG]\r\nenable_pair_debug = 1\r\n", "VAVidedi3V_DEBUG",
         "enable_pair_debug", "0",
         "\n[VAVidedi3V_LOG]\r\nlevel = DEBUG\r\n[VAVidedi3V_DEBUG]\r\nenable_pair_debug=0\r\n"},
        {"an empty file", "", "S", "K", "V", "[S]\r\nK=V\r\n"},
    };
    for (const auto& c : cases) {
        vqtest::WriteText(File(), c.Before);
        EXPECT_TRUE(WriteProfileString(c.Section, c.Key, c.Value, File())) << c.Name;
        EXPECT_EQ(vqtest::ReadText(File()), c.After) << c.Name;
    }
}

TEST_F(IniTest, CutNeverSplitsACharacter) {
    ASSERT_TRUE(WriteProfileString("S", "K", "a\xC3\xA9\xF0\x9F\x98\x80z", File())); // a é 😀 z
    EXPECT_EQ(Read("S", "K", "", 3), "a\xC3\xA9");                                   // a é
    EXPECT_EQ(Read("S", "K", "", 4), "a\xC3\xA9");                                   // the emoji takes two UTF-16 units
    EXPECT_EQ(Read("S", "K", "", 5), "a\xC3\xA9\xF0\x9F\x98\x80");
}
#endif

} // namespace
