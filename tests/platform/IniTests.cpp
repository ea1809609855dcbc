#include "ScopedTestState.h"

#include "velquist/platform/Ini.h"
#include "velquist/platform/Utf8.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include "InChild.h"
#include "MountNamespace.h"
#include "SavesByRename.h"

#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sched.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <initializer_list>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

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
    // How many of the keys "<writer>_key<i>" (i below count) in section
    // "Shared" do not hold "<writer>-value-<i>".
    int MissingKeys(std::initializer_list<const char*> writers, int count) const {
        int missing = 0;
        for (const char* writer : writers) {
            for (int i = 0; i < count; ++i) {
                const std::string n = std::to_string(i);
                if (Read("Shared", std::string(writer) + "_key" + n) != std::string(writer) + "-value-" + n) ++missing;
            }
        }
        return missing;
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

// A read that gives the default for a file that is there but cannot be read
// says why; a missing file or folder is no error.
TEST_F(IniTest, AReadSaysWhyAFileThatIsThereCouldNotBeRead) {
    vqtest::WriteText(File(), "[S]\r\nK=V\r\n");
    fs::create_directory(File("folder.ini"));
    struct Case {
        const char* Name;
        fs::path Path;
        std::string Value;
        long Error;
    };
    std::vector<Case> cases{
        {"a file that reads", File(), "V", 0},
        {"a missing file", File("missing.ini"), "<default>", 0},
        {"a missing folder", _dir.Path() / "no-such-folder" / "x.ini", "<default>", 0},
#ifdef _WIN32
        {"a folder", File("folder.ini"), "<default>", ERROR_ACCESS_DENIED},
#else
        {"a folder", File("folder.ini"), "<default>", EISDIR},
#endif
    };
#ifdef _WIN32
    // Another program holds the file open and shares it with no one.
    vqtest::WriteText(File("held.ini"), "[S]\r\nK=V\r\n");
    const HANDLE held =
        CreateFileW(File("held.ini").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    cases.push_back({"a file held without sharing", File("held.ini"), "<default>", ERROR_SHARING_VIOLATION});
#endif
    for (const Case& c : cases) {
        long error = -1;
        EXPECT_EQ(GetProfileString("S", "K", "<default>", 1024, c.Path, &error), c.Value) << c.Name;
        EXPECT_EQ(error, c.Error) << c.Name;
    }
#ifdef _WIN32
    CloseHandle(held);
#endif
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
        {"a section that occurs three times deleted", "[A]\nx=1\n[B]\r\nz=3\r\n[a]\ny=2\n; c\n[C]\nw=4\n[ A ]\nv=5",
         "A", std::nullopt, std::nullopt, "[B]\r\nz=3\r\n[C]\nw=4\n"},
        {"a key that occurs three times deleted, in the first section only", "[A]\nk=1\nj=2\r\nK = 3\n k\n[A]\nk=4\n",
         "A", "k", std::nullopt, "[A]\nj=2\r\n[A]\nk=4\n"},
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

using vqtest::ExitCode;
using vqtest::InChild;
using vqtest::InChildSaying;

// A 96-byte file whose last line is the scanner's log path; a write that
// needs more room runs in a child that may not make a file larger than 96
// bytes.
TEST_F(IniTest, AWriteThatFindsNoRoomFailsBeforeAnyByteChanges) {
    const std::string original = "; scanner settings\r\n[Scanner]\r\nmode=standard\r\n[Log]\r\n"
                                 "keep=30\r\nrotate=daily\r\npath=C:\\Scanner\\logs";
    ASSERT_EQ(original.size(), 96u);
    struct Case {
        const char* Name;
        std::optional<std::string> Key, Value;
        bool IgnoreLimitSignal;
    };
    for (const Case& c :
         {Case{"a key added", "added", "1", true}, Case{"a value made longer", "mode", "standard-plus", true},
          Case{"a key added, the limit's signal not ignored", "added", "1", false}}) {
        vqtest::WriteText(File(), original);
        const int status = InChild([&] {
            const rlimit limit{96, 96};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, c.IgnoreLimitSignal ? SIG_IGN : SIG_DFL);
            long error = 0;
            if (WriteProfileString("Scanner", c.Key, c.Value, File(), &error)) return 0;
            return error == EFBIG ? 1 : 2;
        });
        // The limit is found before any byte is written, so its signal never
        // comes: the process lives on either way.
        EXPECT_EQ(ExitCode(status), 1) << c.Name << ": 0 the write succeeded, 2 it failed with another code, -1 killed";
        EXPECT_EQ(vqtest::ReadText(File()), original) << c.Name;
    }
    // With room, the same write works.
    ASSERT_TRUE(WriteProfileString("Scanner", "added", "1", File()));
    EXPECT_EQ(Read("Log", "path"), "C:\\Scanner\\logs");
    EXPECT_EQ(Read("Scanner", "added"), "1");
}

// Two processes, each adding its own keys to one file at the same time.
TEST_F(IniTest, WritesOfTwoProcessesToOneFileAllSurvive) {
    constexpr int KeysPerProcess = 200;
    vqtest::WriteText(File(), "[Shared]\r\n");
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> children;
    for (const char* writer : {"a", "b"}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(start[1]);
            char byte = 0;
            (void)!::read(start[0], &byte, 1); // both begin together
            int failed = 0;
            for (int i = 0; i < KeysPerProcess; ++i) {
                const std::string n = std::to_string(i);
                if (!WriteProfileString("Shared", std::string(writer) + "_key" + n, std::string(writer) + "-value-" + n,
                                        File()))
                    ++failed;
            }
            ::_exit(failed == 0 ? 0 : 1);
        }
        children.push_back(child);
    }
    ::close(start[0]);
    ::close(start[1]); // the children's read returns: go
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_EQ(ExitCode(status), 0) << "a write reported a failure";
    }
    const std::string text = vqtest::ReadText(File());
    EXPECT_EQ(text.find('\0'), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 2 * KeysPerProcess);
    EXPECT_EQ(MissingKeys({"a", "b"}, KeysPerProcess), 0);
}

// A reader in this process while a child makes one value long and short
// again and again. The long value is "123k=ghost..." : while a write that
// shortens the file is half done, the old bytes beyond the new end read as a
// line "k=ghost...". Every read must see the file before or after a write.
TEST_F(IniTest, AReadNeverSeesAWriteOfAnotherProcessHalfDone) {
    vqtest::WriteText(File(), "[S]\r\na=x\r\n");
    const std::string longValue = "123k=ghost" + std::string(8000, 'p');
    int started[2];
    ASSERT_EQ(::pipe(started), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(started[0]);
        ::close(started[1]);
        int failed = 0;
        for (int i = 0; i < 1000; ++i) {
            if (!WriteProfileString("S", "a", i % 2 == 0 ? longValue : "x", File())) ++failed;
        }
        ::_exit(failed == 0 ? 0 : 1);
    }
    ::close(started[1]);
    char byte = 0;
    (void)!::read(started[0], &byte, 1); // returns once the child is at work
    ::close(started[0]);
    int reads = 0;
    int torn = 0;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        ++reads;
        const std::string a = Read("S", "a");
        if ((a != "x" && a != longValue.substr(0, 1023)) || Read("S", "k") != "<default>") ++torn;
    }
    EXPECT_EQ(ExitCode(status), 0);
    EXPECT_GT(reads, 0);
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    EXPECT_EQ(Read("S", "a"), "x");
}

// Programs that read the file without our lock (an editor, the scanner's own
// software) while our writes make one value long and short again and again,
// in a file of about 110 KB whose two lengths are no page multiples. Every
// read is at least as long as the short file and at most as long as the long
// one, and every byte in it is, at its offset, one of the short file or one
// of the long file, never a byte no write wrote. The one exception is the
// system's: zeros past the short file's end, up to the long file's length,
// for a read that took the long length just before a shrinking write's cut
// (see the ARCHITECTURE notes on the INI stand-in). The writer counts the
// writes it has begun and ended, so each read knows which writes may have run
// meanwhile: zeros are allowed only in a read that a shrinking write overlaps,
// never in one that only a growing write, or none, overlaps.
TEST_F(IniTest, AReaderWithoutTheLockNeverSeesAByteNoWriteWrote) {
    std::string head = "[Head]\r\n";
    for (int i = 0; i < 1500; ++i) head += "key" + std::to_string(i) + "=" + std::string(64, 'h') + "\r\n";
    const std::string tail = "\r\n[Tail]\r\nend=1\r\n";
    const std::string longValue(8000, 'p');
    const std::string shortFile = head + "[Grow]\r\nk=x" + tail;
    const std::string longFile = head + "[Grow]\r\nk=" + longValue + tail;
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    ASSERT_NE(shortFile.size() % page, 0u);
    ASSERT_NE(longFile.size() % page, 0u);
    vqtest::WriteText(File(), shortFile);
    // Write w (from 0) makes the file long when w is even, short when odd.
    constexpr int Writes = 2000;
    const auto shrinks = [](int write) { return write % 2 == 1; };
    std::atomic<int> begun{0};
    std::atomic<int> ended{0};
    struct Fault {
        int Reads = 0;
        std::string First; // the first such read, described
        void Count(const std::string& what) {
            if (Reads++ == 0) First = what;
        }
    };
    struct Seen {
        int Reads = 0;
        Fault WrongLength;       // shorter than the short file or longer than the long one
        Fault Foreign;           // a byte of neither file at its offset
        Fault ZerosWithoutACut;  // zeros past the short end that no shrinking write overlapped
        int ZerosPastTheEnd = 0; // reads with the system's zeros
        int OnlyGrowing = 0;     // reads that a growing write and no shrinking one overlapped
        bool Opened = true;
    };
    std::atomic<bool> done{false};
    std::promise<void> firstRead;
    auto reader = std::async(std::launch::async, [&] {
        Seen seen;
        std::string content;
        std::vector<char> buffer(1 << 18);
        const fs::path file = File();
        while (!done) {
            // Writes below endedBefore were over before the read began, writes
            // from begunAfter on began after it ended.
            const int endedBefore = ended.load();
            const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            if (seen.Reads++ == 0) firstRead.set_value();
            if (fd < 0) {
                seen.Opened = false;
                return seen;
            }
            content.clear();
            for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) content.append(buffer.data(), n);
            ::close(fd);
            const int begunAfter = begun.load();
            bool cutMayHaveRun = false;
            for (int write = endedBefore; write < begunAfter && !cutMayHaveRun; ++write) cutMayHaveRun = shrinks(write);
            if (!cutMayHaveRun && begunAfter > endedBefore) ++seen.OnlyGrowing;
            if (content == shortFile || content == longFile) continue;
            const auto during = [&] {
                return " during writes " + std::to_string(endedBefore) + " to " + std::to_string(begunAfter - 1) +
                       " (odd ones shrink)";
            };
            if (content.size() < shortFile.size() || content.size() > longFile.size()) {
                seen.WrongLength.Count(std::to_string(content.size()) + " bytes" + during());
                if (content.size() > longFile.size()) continue;
            }
            bool zeros = false;
            for (std::size_t i = 0; i < content.size(); ++i) {
                const char byte = content[i];
                if (byte == longFile[i] || (i < shortFile.size() && byte == shortFile[i])) continue;
                const auto where = [&] { return " at " + std::to_string(i) + " of " + std::to_string(content.size()); };
                if (byte == '\0' && i >= shortFile.size()) {
                    if (cutMayHaveRun) {
                        zeros = true;
                        continue;
                    }
                    seen.ZerosWithoutACut.Count("a zero" + where() + during());
                    break;
                }
                seen.Foreign.Count("byte " + std::to_string(static_cast<int>(byte)) + where() + during());
                break;
            }
            if (zeros) ++seen.ZerosPastTheEnd;
        }
        return seen;
    });
    firstRead.get_future().wait();
    int failed = 0;
    for (int write = 0; write < Writes; ++write) {
        begun = write + 1;
        if (!WriteProfileString("Grow", "k", shrinks(write) ? "x" : longValue, File())) ++failed;
        ended = write + 1;
    }
    done = true;
    const Seen seen = reader.get();
    EXPECT_EQ(failed, 0);
    ASSERT_TRUE(seen.Opened) << "the reader could not open the file";
    EXPECT_EQ(seen.WrongLength.Reads, 0) << "of " << seen.Reads << " reads; the first: " << seen.WrongLength.First;
    EXPECT_EQ(seen.Foreign.Reads, 0) << "of " << seen.Reads << " reads; the first: " << seen.Foreign.First;
    EXPECT_EQ(seen.ZerosWithoutACut.Reads, 0)
        << "of " << seen.Reads << " reads; the first: " << seen.ZerosWithoutACut.First;
    EXPECT_GT(seen.OnlyGrowing, 0) << "no read fell within a growing write alone, of " << seen.Reads;
    RecordProperty("Reads", seen.Reads);
    RecordProperty("ReadsDuringAGrowingWriteAlone", seen.OnlyGrowing);
    RecordProperty("ReadsWithZerosPastTheEnd", seen.ZerosPastTheEnd);
    EXPECT_EQ(vqtest::ReadText(File()), shortFile);
}

// A write that fails leaves no file it created behind: in a child that may
// write no byte to any file. A file that was there, empty, stays; a link to
// a missing file stays a link, and its target is not made.
TEST_F(IniTest, AFailedWriteLeavesNoFileItCreated) {
    struct Case {
        const char* Name;
        bool Existed;
        bool Link;
    };
    for (const Case& c : {Case{"no file before", false, false}, Case{"an empty file before", true, false},
                          Case{"a link to a missing file", false, true}}) {
        const fs::path path = File(c.Existed ? "empty.ini" : c.Link ? "link.ini" : "new.ini");
        const fs::path target = File("target.ini");
        if (c.Existed) vqtest::WriteText(path, "");
        if (c.Link) fs::create_symlink(target.filename(), path);
        const int status = InChild([&] {
            const rlimit limit{0, 0};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            long error = 0;
            if (WriteProfileString("S", "K", "V", path, &error)) return 0;
            return error == EFBIG ? 1 : 2;
        });
        EXPECT_EQ(ExitCode(status), 1) << c.Name << ": 0 written, 1 failed with EFBIG, 2 another code, -1 killed";
        EXPECT_EQ(fs::exists(path), c.Existed) << c.Name;
        if (c.Existed) {
            EXPECT_EQ(vqtest::ReadText(path), "") << c.Name;
        }
        EXPECT_EQ(fs::is_symlink(path), c.Link) << c.Name;
        EXPECT_FALSE(fs::exists(fs::symlink_status(target))) << c.Name;
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(_dir.Path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"empty.ini", "link.ini"})) << "nothing else stays in the folder";
}

// Another program saves the file again and again by deleting it and renaming
// its own copy over the path, while a child writes to the same path with a
// file-size limit of 0, so that every write of its fails. Each save must
// still be there when the next one begins: a failed write removes no file it
// did not make, and a new file it would have made never gets the name.
TEST_F(IniTest, AFailedWriteNeverRemovesAFileAnotherProgramSaved) {
    constexpr int Saves = 15000;
    const std::string saved = "[S]\r\nK=saved\r\n";
    const fs::path path = File();
    const fs::path copy = File("copy.ini");
    const vqtest::SaveRace race = vqtest::RaceFailingWritesAgainstSaves(
        path, copy, saved, Saves, [&] { return WriteProfileString("S", "K", "V", path); });
    EXPECT_EQ(race.ChildExit, 0);
    EXPECT_EQ(race.Lost, 0) << "of " << Saves << " saves, while the child tried " << race.Attempts << " writes";
    EXPECT_GT(race.Attempts, 0);
    EXPECT_EQ(race.Succeeded, 0) << "writes succeeded that had no room";
}

// Makes this process's system refuse what a file system without unnamed
// files refuses (an open with O_TMPFILE: EOPNOTSUPP, as on NFS) and, with
// noHardLinks, one without hard links too (link and linkat: EPERM, as on FAT).
// The reason when it cannot.
std::optional<std::string> RefuseUnnamedFiles(bool noHardLinks) {
#if defined(__x86_64__)
    constexpr std::uint32_t arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr std::uint32_t arch = AUDIT_ARCH_AARCH64;
#else
    return "no system-call filter for this machine";
#endif
    constexpr std::uint32_t allow = SECCOMP_RET_ALLOW;
    constexpr std::uint32_t unnamedFlag = O_TMPFILE & ~O_DIRECTORY;
    // Jump offsets count the instructions skipped.
    sock_filter program[] = {
        /* 0 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        /* 1 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 0, 8),
        /* 2 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        /* 3 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
        /* 4 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])), // the flags' low half
        /* 5 */ BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, unnamedFlag, 0, 4),
        /* 6 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
        /* 7 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_linkat, 1, 0),
        /* 8 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_link, 0, 1),
        /* 9 */ BPF_STMT(BPF_RET | BPF_K, noHardLinks ? SECCOMP_RET_ERRNO | EPERM : allow),
        /* 10 */ BPF_STMT(BPF_RET | BPF_K, allow),
    };
    const sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0)
        return std::string("no system-call filter: ") + std::strerror(errno);
    return std::nullopt;
}

// A new file gets its name only once its content stands, whichever way the
// file system lets us make it: unnamed, then linked; where it has no unnamed
// files, under a private name, then linked; where it has no hard links
// either, under a private name, then moved without replacing. Each way in a
// child whose system refuses what such a file system would, with the umask
// 027: a new file, and one through a chain of links to a missing file, get
// their content and the mode 0640; a write that fails (no byte may be
// written) leaves nothing, no target of a link either; no private name stays.
TEST_F(IniTest, ANewFileGetsItsNameOnlyOnceItsContentStands) {
    struct Case {
        const char* Name;
        bool NoUnnamedFiles;
        bool NoHardLinks;
    };
    const std::vector<Case> cases{
        {"unnamed, then linked", false, false},
        {"a private name, then linked", true, false},
        {"a private name, then moved", true, true},
    };
    const std::string content = "[S]\r\nK=V\r\n";
    int index = 0;
    for (const Case& c : cases) {
        const fs::path folder = File("way-" + std::to_string(index++));
        fs::create_directory(folder);
        fs::create_symlink("middle.ini", folder / "link.ini");
        fs::create_symlink(folder / "target.ini", folder / "middle.ini");
        fs::create_symlink("failed-target.ini", folder / "failing-link.ini");
        const std::string text = InChildSaying([&]() -> std::string {
            if (c.NoUnnamedFiles) {
                if (const auto reason = RefuseUnnamedFiles(c.NoHardLinks)) return "skip: " + *reason;
                // The filter is at work.
                const int unnamed = ::open(folder.c_str(), O_TMPFILE | O_RDWR, 0600);
                if (unnamed >= 0 || errno != EOPNOTSUPP) return "unnamed files are still there";
                if (c.NoHardLinks && (::link("/", (folder / "probe").c_str()) == 0 || errno != EPERM))
                    return "hard links are still there";
            }
            ::umask(027);
            if (!WriteProfileString("S", "K", "V", folder / "new.ini")) return "the new file was not written";
            if (!WriteProfileString("S", "K", "V", folder / "link.ini")) return "the link was not written through";
            const rlimit none{0, RLIM_INFINITY};
            const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
            ::setrlimit(RLIMIT_FSIZE, &none);
            long error = 0;
            const bool failing = WriteProfileString("S", "K", "V", folder / "failing.ini", &error);
            const long failingError = error;
            const bool failingLink = WriteProfileString("S", "K", "V", folder / "failing-link.ini", &error);
            ::setrlimit(RLIMIT_FSIZE, &unlimited);
            if (failing || failingError != EFBIG) return "a new file was written without room";
            if (failingLink || error != EFBIG) return "a link was written through without room";
            return "ok";
        });
        if (text.starts_with("skip: ")) GTEST_SKIP() << text.substr(6);
        ASSERT_EQ(text, "ok") << c.Name;
        for (const char* name : {"new.ini", "target.ini"}) {
            EXPECT_EQ(vqtest::ReadText(folder / name), content) << c.Name << ", " << name;
            struct stat st {};
            ASSERT_EQ(::lstat((folder / name).c_str(), &st), 0) << c.Name << ", " << name;
            EXPECT_TRUE(S_ISREG(st.st_mode)) << c.Name << ", " << name;
            EXPECT_EQ(st.st_mode & 07777, 0640u) << c.Name << ", " << name;
        }
        EXPECT_TRUE(fs::is_symlink(folder / "link.ini")) << c.Name;
        EXPECT_TRUE(fs::is_symlink(folder / "middle.ini")) << c.Name;
        EXPECT_TRUE(fs::is_symlink(folder / "failing-link.ini")) << c.Name;
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names,
                  (std::vector<std::string>{"failing-link.ini", "link.ini", "middle.ini", "new.ini", "target.ini"}))
            << c.Name << ": nothing else is in the folder";
    }
}

// On a full disk (a 64 KiB tmpfs, mounted in a child's own mount namespace;
// skipped where mounting is not allowed) a write that needs more room fails
// with ENOSPC and leaves the file as it was, a new file is not left behind,
// and once there is room the same writes work.
TEST_F(IniTest, AWriteOnAFullDiskFailsAndLeavesTheFileAsItWas) {
    const fs::path disk = File("disk");
    fs::create_directory(disk);
    const std::string original = "[S]\r\nK=V\r\n";
    const std::string longValue(3 * 4096, 'x');
    const std::string text = InChildSaying([&]() -> std::string {
        if (const auto reason = vqtest::EnterPrivateMountNamespace()) return "skip: " + *reason;
        if (::mount("velquist-full", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
            return std::string("skip: no tmpfs: ") + std::strerror(errno);
        vqtest::WriteText(disk / "full.ini", original);
        {
            std::ofstream filler(disk / "filler", std::ios::binary);
            const std::string chunk(4096, 'f');
            while (filler.write(chunk.data(), chunk.size()) && filler.flush()) {}
        }
        long error = 0;
        if (WriteProfileString("S", "Long", longValue, disk / "full.ini", &error)) return "the growing write worked";
        if (error != ENOSPC) return "the growing write failed with " + std::to_string(error);
        if (vqtest::ReadText(disk / "full.ini") != original) return "the file changed";
        error = 0;
        if (WriteProfileString("S", "Long", longValue, disk / "new.ini", &error)) return "the new file was written";
        if (error != ENOSPC) return "the new file failed with " + std::to_string(error);
        if (fs::exists(disk / "new.ini")) return "the new file was left behind";
        fs::remove(disk / "filler");
        if (!WriteProfileString("S", "Long", longValue, disk / "full.ini")) return "the write with room failed";
        if (!WriteProfileString("S", "Long", longValue, disk / "new.ini")) return "the new file with room failed";
        if (GetProfileString("S", "K", "", 1024, disk / "full.ini") != "V") return "the old key is gone";
        return "ok";
    });
    if (text.starts_with("skip: ")) GTEST_SKIP() << text.substr(6);
    EXPECT_EQ(text, "ok");
}

// A path that names no regular file: the read gives the default at once and
// the write fails, as for a folder, and the thing stays what it was. In a
// child, so that a read that blocked or never ended could not stop the tests.
TEST_F(IniTest, APathToAPipeADeviceOrAFolderIsNoFileToReadOrWrite) {
    struct Case {
        const char* Name;
        std::function<void(const fs::path&)> Make;
        long Error;
        mode_t Type;
    };
    const std::vector<Case> cases{
        {"a pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, EINVAL, S_IFIFO},
        {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, EINVAL, S_IFCHR},
        {"a link to /dev/null", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }, EINVAL, S_IFCHR},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, EISDIR, S_IFDIR},
    };
    int index = 0;
    for (const Case& c : cases) {
        const fs::path path = File("not-a-file-" + std::to_string(index++) + ".ini");
        c.Make(path);
        const int status = InChild([&] {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) // their shadow memory needs more
            const rlimit memory{1ul << 30, 1ul << 30};              // a read without end fails here, not the machine
            ::setrlimit(RLIMIT_AS, &memory);
#endif
            if (GetProfileString("S", "K", "<default>", 1024, path) != "<default>") return 1;
            long error = 0;
            if (WriteProfileString("S", "K", "V", path, &error)) return 2;
            if (error != c.Error) return 3;
            // The process's lock is free again.
            if (!WriteProfileString("S", "K", "V", File())) return 4;
            return 0;
        });
        EXPECT_EQ(ExitCode(status), 0) << c.Name << ": 1 the read, 2 the write, 3 the write's code, 4 the next write";
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0) << c.Name;
        EXPECT_EQ(st.st_mode & S_IFMT, c.Type) << c.Name;
    }
}

// A UTF-16 LE file with a stray last byte: what a write added would be read
// one byte out of step. No write changes it; reads still work.
TEST_F(IniTest, AUtf16FileOfOddLengthIsNotWritten) {
    const std::string original = Utf16LeFile("[S]\r\nK=V\r\nlast=value") + "\x41";
    vqtest::WriteText(File(), original);
    struct Case {
        const char* Name;
        std::optional<std::string> Key, Value;
    };
    for (const Case& c :
         {Case{"add", "New", "1"}, Case{"change", "K", "W"}, Case{"delete a key", "K", std::nullopt},
          Case{"delete a missing key", "Nope", std::nullopt}, Case{"delete the section", std::nullopt, std::nullopt}}) {
        long error = 0;
        EXPECT_FALSE(WriteProfileString("S", c.Key, c.Value, File(), &error)) << c.Name;
        EXPECT_EQ(error, EILSEQ) << c.Name;
    }
    EXPECT_EQ(vqtest::ReadText(File()), original);
    EXPECT_EQ(Read("S", "K"), "V");
    EXPECT_EQ(Read("S", "last"), "value");
}

// A file beyond the size bound is no file to read (the default, EFBIG) and is
// not written (EFBIG); it stays as it is. At the bound, a file of line breaks
// only, the most a file costs in memory, is still read and written. Each case
// runs in a child with 2 GiB of address space; the large file is sparse.
TEST_F(IniTest, AFileBeyondTheSizeBoundIsNeitherReadNorWrittenAndStaysAsItIs) {
    const std::string head = "[S]\r\nK=V\r\n";
    struct Case {
        const char* Name;
        std::uint64_t Size;
        bool Sparse; // else filled with line breaks
        bool WithinBound;
    };
    const std::vector<Case> cases{
        {"6 GiB", 6ull << 30, true, false},
        {"one byte beyond the bound", kProfileFileSizeLimit + 1, false, false},
        {"at the bound, line breaks only", kProfileFileSizeLimit, false, true},
    };
    for (const Case& c : cases) {
        const fs::path path = File("large.ini");
        {
            std::string text = head;
            if (!c.Sparse) text.resize(c.Size, '\n');
            vqtest::WriteText(path, text);
        }
        if (c.Sparse) {
            ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(c.Size)), 0) << c.Name;
        }
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        const int status = InChild([&] {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) // their shadow memory needs more
            const rlimit memory{2ul << 30, 2ul << 30};
            ::setrlimit(RLIMIT_AS, &memory);
#endif
            long error = -1;
            const std::string read = GetProfileString("S", "K", "<default>", 1024, path, &error);
            if (c.WithinBound ? read != "V" || error != 0 : read != "<default>" || error != EFBIG) return 1;
            // The same length.
            error = 0;
            const bool changed = WriteProfileString("S", "K", "W", path, &error);
            if (c.WithinBound ? !changed : changed || error != EFBIG) return 2;
            // Longer: beyond the bound in every case.
            error = 0;
            if (WriteProfileString("S", "Added", "1", path, &error) || error != EFBIG) return 3;
            return 0;
        });
        EXPECT_EQ(ExitCode(status), 0) << c.Name << ": 1 the read, 2 the write, 3 the longer write; status " << status;
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << c.Name;
        EXPECT_EQ(static_cast<std::uint64_t>(after.st_size), c.Size) << c.Name;
        std::string start(head.size(), '\0');
        {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            EXPECT_EQ(::pread(fd, start.data(), start.size(), 0), static_cast<ssize_t>(start.size()));
            ::close(fd);
        }
        EXPECT_EQ(start, c.WithinBound ? "[S]\r\nK=W\r\n" : head) << c.Name;
        fs::remove(path);
    }
}

// A shrinking write whose result is still beyond the process's file-size
// limit fails before any byte changes, and the process lives on; one whose
// result fits is written whole. In a child with a limit of 96 bytes on a file
// of 196, the limit's signal at its default.
TEST_F(IniTest, AShrinkingWriteUnderAFileSizeLimitLeavesTheFileWholeOldOrWholeNew) {
    const std::string original =
        "[A]\r\nmode=" + std::string(100, 's') + "\r\n[B]\r\nk=1\r\n[C]\r\npath=" + std::string(62, 'p') + "\r\n";
    ASSERT_EQ(original.size(), 196u);
    struct Case {
        const char* Name;
        std::optional<std::string> Section, Key, Value;
        bool Fits;
        std::string After;
    };
    const std::vector<Case> cases{
        {"a value made shorter, the file still beyond the limit", "A", "mode", "short", false, original},
        {"a key deleted, the file still beyond the limit", "B", "k", std::nullopt, false, original},
        {"a section deleted, the file now within the limit", "A", std::nullopt, std::nullopt, true,
         "[B]\r\nk=1\r\n[C]\r\npath=" + std::string(62, 'p') + "\r\n"},
    };
    for (const Case& c : cases) {
        vqtest::WriteText(File(), original);
        const int status = InChild([&] {
            const rlimit limit{96, 96};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_DFL);
            long error = 0;
            if (WriteProfileString(c.Section, c.Key, c.Value, File(), &error)) return 0;
            return error == EFBIG ? 1 : 2;
        });
        EXPECT_EQ(ExitCode(status), c.Fits ? 0 : 1)
            << c.Name << ": 0 written, 1 failed with EFBIG, 2 another code, -1 killed; status " << status;
        EXPECT_EQ(vqtest::ReadText(File()), c.After) << c.Name;
    }
}

// Another program's editor locks the file, writes a copy and renames the copy
// over the file, again and again. A write of ours that waited for its lock
// must land in the file that the path names by then: every write that
// reported success is in the final file. We write while the editor works.
TEST_F(IniTest, WritesThatWaitedForAnEditorThatReplacesTheFileAllSurvive) {
    constexpr int Rounds = 50;
    vqtest::WriteText(File(), "[Shared]\r\n");
    int started[2];
    ASSERT_EQ(::pipe(started), 0);
    const pid_t editor = ::fork();
    ASSERT_GE(editor, 0);
    if (editor == 0) {
        ::close(started[0]);
        ::alarm(120);
        const std::string copy = File().string() + ".copy";
        for (int round = 0; round < Rounds; ++round) {
            const int fd = ::open(File().c_str(), O_RDWR | O_CLOEXEC);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(2);
            std::string content;
            char buffer[4096];
            for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) content.append(buffer, n);
            const int out = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (out < 0 || ::write(out, content.data(), content.size()) != static_cast<ssize_t>(content.size()))
                ::_exit(3);
            ::close(out);
            if (::rename(copy.c_str(), File().c_str()) != 0) ::_exit(4);
            if (round == 0) ::close(started[1]);
            ::usleep(500); // a writer of ours now waits for the replaced file's lock
            ::close(fd);
            ::usleep(300);
        }
        ::_exit(0);
    }
    ::close(started[1]);
    char byte = 0;
    (void)!::read(started[0], &byte, 1); // returns once the editor is at work
    ::close(started[0]);

    std::vector<bool> written;
    int status = 0;
    while (::waitpid(editor, &status, WNOHANG) == 0) {
        const std::string n = std::to_string(written.size());
        written.push_back(WriteProfileString("Shared", "key" + n, "value" + n, File()));
    }
    EXPECT_EQ(ExitCode(status), 0) << "the editor failed";

    int succeeded = 0;
    int missing = 0;
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (!written[i]) continue;
        ++succeeded;
        if (Read("Shared", "key" + std::to_string(i)) != "value" + std::to_string(i)) ++missing;
    }
    EXPECT_EQ(missing, 0) << "of " << succeeded << " writes that succeeded";
    EXPECT_GT(succeeded * 2, static_cast<int>(written.size())) << "most writes go through";
}

// The file's inode has a request waiting for its flock (the kernel's list).
bool LockIsAwaited(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return false;
    std::istringstream locks(vqtest::ReadText("/proc/locks"));
    const std::string inode = ":" + std::to_string(st.st_ino) + " ";
    for (std::string line; std::getline(locks, line);) {
        if (line.find("-> FLOCK") != std::string::npos && line.find(inode) != std::string::npos) return true;
    }
    return false;
}

// Another process holds file A's lock and a write to A waits for it on a
// thread of ours. Meanwhile a write and a read of file B go through; once A's
// lock is let go, the write to A ends as well.
TEST_F(IniTest, AWaitForOneFilesLockHoldsUpNoOtherFile) {
    if (!fs::exists("/proc/locks")) GTEST_SKIP() << "no /proc/locks to see the waiting write";
    const fs::path a = File("a.ini");
    const fs::path b = File("b.ini");
    vqtest::WriteText(a, "[S]\r\nK=old\r\n");
    vqtest::WriteText(b, "[S]\r\nK=old\r\n");
    int release[2];
    int locked[2];
    ASSERT_EQ(::pipe(release), 0);
    ASSERT_EQ(::pipe(locked), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        ::close(release[1]);
        ::close(locked[0]);
        const int fd = ::open(a.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(2);
        (void)!::write(locked[1], "l", 1);
        char byte = 0;
        (void)!::read(release[0], &byte, 1); // returns when the test closes its end
        ::_exit(0);
    }
    ::close(release[0]);
    ::close(locked[1]);
    char byte = 0;
    ASSERT_EQ(::read(locked[0], &byte, 1), 1);
    ::close(locked[0]);
    struct Released {
        int Fd;
        pid_t Holder;
        void Now() {
            if (Fd < 0) return;
            ::close(Fd);
            Fd = -1;
            int status = 0;
            ::waitpid(Holder, &status, 0);
        }
        ~Released() { Now(); }
    } releaseA{release[1], holder};

    auto onA = std::async(std::launch::async, [&] { return WriteProfileString("S", "K", "from A", a); });
    const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!LockIsAwaited(a) && std::chrono::steady_clock::now() < patience)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(LockIsAwaited(a)) << "the write to A never waited for its lock";

    auto onB = std::async(std::launch::async, [&] {
        return WriteProfileString("S", "K", "from B", b) && GetProfileString("S", "K", "", 1024, b) == "from B";
    });
    EXPECT_EQ(onB.wait_for(std::chrono::seconds(60)), std::future_status::ready)
        << "file B waited for the lock of file A";
    EXPECT_EQ(onA.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "A's lock was not honoured";

    releaseA.Now();
    EXPECT_TRUE(onA.get());
    EXPECT_TRUE(onB.get());
    EXPECT_EQ(GetProfileString("S", "K", "", 1024, a), "from A");
}

// Threads of one process writing to one file exclude each other as processes
// do: every key of both is there.
TEST_F(IniTest, WritesOfTwoThreadsToOneFileAllSurvive) {
    constexpr int KeysPerThread = 200;
    vqtest::WriteText(File(), "[Shared]\r\n");
    std::promise<void> go;
    std::shared_future<void> started = go.get_future().share();
    auto writer = [&](std::string name) {
        started.wait();
        int failed = 0;
        for (int i = 0; i < KeysPerThread; ++i) {
            const std::string n = std::to_string(i);
            if (!WriteProfileString("Shared", name + "_key" + n, name + "-value-" + n, File())) ++failed;
            (void)GetProfileString("Shared", name + "_key" + n, "", 1024, File());
        }
        return failed;
    };
    auto first = std::async(std::launch::async, writer, "a");
    auto second = std::async(std::launch::async, writer, "b");
    go.set_value();
    EXPECT_EQ(first.get(), 0);
    EXPECT_EQ(second.get(), 0);
    EXPECT_EQ(MissingKeys({"a", "b"}, KeysPerThread), 0);
}

// Two threads write their own key to a file that is not there, at the same
// moment, round after round: one makes the file, the other finds it made
// meanwhile and writes it as it is. Both keys are there every round.
TEST_F(IniTest, TwoWritesThatBothMakeTheMissingFileBothSurvive) {
    constexpr int Rounds = 300;
    int failed = 0;
    int missing = 0;
    for (int round = 0; round < Rounds; ++round) {
        fs::remove(File());
        std::promise<void> go;
        std::shared_future<void> started = go.get_future().share();
        auto writer = [&](const char* key) {
            started.wait();
            return WriteProfileString("S", key, "v", File());
        };
        auto first = std::async(std::launch::async, writer, "a");
        auto second = std::async(std::launch::async, writer, "b");
        go.set_value();
        if (!first.get()) ++failed;
        if (!second.get()) ++failed;
        if (Read("S", "a") != "v" || Read("S", "b") != "v") ++missing;
    }
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(missing, 0) << "of " << Rounds << " rounds";
}

TEST_F(IniTest, CutNeverSplitsACharacter) {
    ASSERT_TRUE(WriteProfileString("S", "K", "a\xC3\xA9\xF0\x9F\x98\x80z", File())); // a é 😀 z
    EXPECT_EQ(Read("S", "K", "", 3), "a\xC3\xA9");                                   // a é
    EXPECT_EQ(Read("S", "K", "", 4), "a\xC3\xA9");                                   // the emoji takes two UTF-16 units
    EXPECT_EQ(Read("S", "K", "", 5), "a\xC3\xA9\xF0\x9F\x98\x80");
}
#endif

} // namespace
