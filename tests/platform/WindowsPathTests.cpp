#include "ScopedTestState.h"

#include "velquist/platform/Errors.h"
#include "velquist/platform/KnownFolders.h"
#include "velquist/platform/WindowsPath.h"

#include <gtest/gtest.h>

using namespace velquist::platform;
namespace fs = std::filesystem;

namespace {

std::string ArgumentErrorOf(std::string_view path) {
    try {
        FromWindowsPath(path);
    } catch (const ArgumentError& e) {
        return e.what();
    }
    return "<no error>";
}

TEST(WindowsPathTest, OnlyDriveAbsolutePathsAreAccepted) {
    vqtest::StandInScope standIn;
    using namespace std::string_view_literals;
    for (const std::string_view refused :
         {""sv, "C:"sv, "C:windows"sv, "\\\\server\\share\\x.dll"sv, "\\windows\\x.dll"sv, "/usr/lib/x.so"sv,
          "windows\\x.dll"sv, "1:\\x.dll"sv, ":\\x.dll"sv, "CC:\\x.dll"sv, "C:\\bad\xFF.dll"sv, "C:\\a\0b.dll"sv}) {
        EXPECT_EQ(ArgumentErrorOf(refused), "path") << refused;
    }
    EXPECT_NO_THROW(FromWindowsPath("C:\\"));
    EXPECT_NO_THROW(FromWindowsPath("z:/x"));
}

#ifdef _WIN32
TEST(WindowsPathTest, SystemDirectoryTextIsTheSystemDirectory) {
    const std::string text = WindowsSystemDirectoryText();
    EXPECT_EQ(vqtest::Wide(text), SystemDirectory().wstring());
    ASSERT_GE(text.size(), 3u);
    EXPECT_EQ(text.substr(1, 2), ":\\");
}

TEST(WindowsPathTest, WindowsPathsNameThemselves) {
    const fs::path kernel32 = FromWindowsPath(WindowsSystemDirectoryText() + "\\kernel32.dll");
    EXPECT_TRUE(fs::is_regular_file(kernel32)) << kernel32;
    EXPECT_EQ(FromWindowsPath("C:\\windows\\system32\\msvcp120.dll").wstring(), L"C:\\windows\\system32\\msvcp120.dll");
    EXPECT_EQ(FromWindowsPath("D:\\Program Files (x86)\\\xE6\xB5\x8B.dll").wstring(),
              L"D:\\Program Files (x86)\\\x6D4B.dll");
}
#else
TEST(WindowsPathTest, SystemDirectoryTextComesFromTheStandInSetting) {
    vqtest::StandInScope standIn;
    EXPECT_EQ(WindowsSystemDirectoryText(), "C:\\Windows\\system32");
    vqtest::WriteText(standIn.Path() / "windows.json", R"({"Other": 1})");
    EXPECT_EQ(WindowsSystemDirectoryText(), "C:\\Windows\\system32");
    vqtest::WriteText(standIn.Path() / "windows.json", R"({"SystemDirectory": "D:\\WINNT\\System32"})");
    EXPECT_EQ(WindowsSystemDirectoryText(), "D:\\WINNT\\System32");
    // The landed stand-in system folder is a separate facility and stays where it was.
    EXPECT_EQ(SystemDirectory(), standIn.Path() / "System32");
}

TEST(WindowsPathTest, MalformedStandInSettingIsAnError) {
    vqtest::StandInScope standIn;
    for (const char* content : {"{", "[]", R"({"SystemDirectory": 3})"}) {
        vqtest::WriteText(standIn.Path() / "windows.json", content);
        EXPECT_THROW(WindowsSystemDirectoryText(), NativeError) << content;
    }
    fs::remove(standIn.Path() / "windows.json");
    fs::create_directories(standIn.Path() / "windows.json");
    EXPECT_THROW(WindowsSystemDirectoryText(), NativeError);
}

TEST(WindowsPathTest, PathsMapUnderTheDriveFolders) {
    vqtest::StandInScope standIn;
    const fs::path drives = standIn.Path() / "drives";
    struct Case {
        const char* Windows;
        fs::path Expected;
    };
    const Case cases[] = {
        {"C:\\windows\\system32\\msvcp120.dll", drives / "C" / "windows" / "system32" / "msvcp120.dll"},
        {"d:\\Program Files (x86)\\MindVision", drives / "D" / "Program Files (x86)" / "MindVision"},
        {"C:/Program Files/x.dll", drives / "C" / "Program Files" / "x.dll"},
        {"C:\\\\a\\/b\\", drives / "C" / "a" / "b"},
        {"C:\\a\\.\\b\\..\\c.dll", drives / "C" / "a" / "c.dll"},
        {"C:\\..\\..\\etc\\passwd", drives / "C" / "etc" / "passwd"},
        {"C:\\a\\..\\..\\..\\D\\x", drives / "C" / "D" / "x"},
        {"C:\\", drives / "C"},
        {"C:\\\xE6\xB5\x8B\xE8\xAF\x95", drives / "C" / "\xE6\xB5\x8B\xE8\xAF\x95"},
    };
    for (const auto& c : cases) EXPECT_EQ(FromWindowsPath(c.Windows), c.Expected) << c.Windows;
}

TEST(WindowsPathTest, ExistingEntriesAreFoundWhateverTheCase) {
    vqtest::StandInScope standIn;
    const fs::path drives = standIn.Path() / "drives";
    vqtest::WriteText(drives / "c" / "Windows" / "System32" / "MSVCP120.dll", "MZ");
    EXPECT_EQ(FromWindowsPath("C:\\windows\\system32\\msvcp120.DLL"),
              drives / "c" / "Windows" / "System32" / "MSVCP120.dll");
    // Beyond the last existing folder the path keeps the spelling given.
    EXPECT_EQ(FromWindowsPath("C:\\WINDOWS\\SysWOW64\\msvcp120.dll"),
              drives / "c" / "Windows" / "SysWOW64" / "msvcp120.dll");

    // Names that only Linux tells apart: the exact spelling, else the first in name order.
    fs::create_directories(drives / "c" / "Tools");
    fs::create_directories(drives / "c" / "TOOLS");
    fs::create_directories(drives / "c" / "tools");
    EXPECT_EQ(FromWindowsPath("C:\\tools"), drives / "c" / "tools");
    EXPECT_EQ(FromWindowsPath("C:\\Tools"), drives / "c" / "Tools");
    EXPECT_EQ(FromWindowsPath("C:\\tOOLS"), drives / "c" / "TOOLS");
}
#endif

} // namespace
