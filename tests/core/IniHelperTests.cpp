#include "../platform/ScopedTestState.h"
#include "TestLog.h"

#include "velquist/core/Utils/IniHelper.h"
#include "velquist/platform/Ini.h"

#include <gtest/gtest.h>

#include <system_error>

#include <unistd.h>

using velquist::utils::IniHelper;
namespace fs = std::filesystem;

namespace {

class IniHelperTest : public ::testing::Test {
protected:
    vqtest::TempDir _dir;
    std::string Path(const std::string& name = "scanner.ini") const { return vqtest::Utf8(_dir.Path() / name); }
};

TEST_F(IniHelperTest, ConstructorTouchesNoFile) {
    IniHelper ini(Path());
    EXPECT_FALSE(fs::exists(Path()));
    EXPECT_EQ(ini.GetValue("S", "K"), "");
    EXPECT_EQ(ini.GetValue("S", "K", "fallback"), "fallback");
    EXPECT_FALSE(fs::exists(Path()));
}

TEST_F(IniHelperTest, SetValueWritesAndMissingKeysGiveTheDefault) {
    IniHelper ini(Path());
    ASSERT_TRUE(ini.SetValue("YellowPoint", "Enabled", "1"));
    EXPECT_EQ(ini.GetValue("YellowPoint", "Enabled"), "1");
    EXPECT_EQ(ini.GetValue("YellowPoint", "Other", "d"), "d");
    EXPECT_EQ(ini.GetValue("Other", "Enabled", "d"), "d");
}

TEST_F(IniHelperTest, LongValueIsReadBackCutTo1023Characters) {
    IniHelper ini(Path());
    const std::string value(2000, 'v');
    ASSERT_TRUE(ini.SetValue("S", "Long", value));
    EXPECT_EQ(ini.GetValue("S", "Long"), value.substr(0, 1023));
    // The file itself holds the whole value.
    EXPECT_NE(vqtest::ReadText(Path()).find(value), std::string::npos);
}

TEST_F(IniHelperTest, DeleteKeyAndDeleteSectionKeepTheRest) {
    vqtest::WriteText(Path(), "; comment\r\n[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n");
    IniHelper ini(Path());
    EXPECT_TRUE(ini.DeleteKey("A", "x"));
    EXPECT_EQ(ini.GetValue("A", "x", "gone"), "gone");
    EXPECT_EQ(ini.GetValue("A", "y"), "2");
    EXPECT_TRUE(ini.DeleteSection("A"));
    EXPECT_EQ(ini.GetValue("A", "y", "gone"), "gone");
    EXPECT_EQ(ini.GetValue("B", "z"), "3");
    EXPECT_EQ(vqtest::ReadText(Path()), "; comment\r\n[B]\r\nz=3\r\n");
}

TEST_F(IniHelperTest, FailuresAreReportedAsFalse) {
    IniHelper relative("relative-scanner.ini");
    EXPECT_FALSE(relative.SetValue("S", "K", "V"));
    EXPECT_EQ(relative.GetValue("S", "K", "d"), "d");
    EXPECT_FALSE(fs::exists("relative-scanner.ini"));

    vqtest::WriteText(Path("plain"), "x");
    IniHelper underFile(vqtest::Utf8(_dir.Path() / "plain" / "x.ini"));
    EXPECT_FALSE(underFile.SetValue("S", "K", "V"));
    EXPECT_FALSE(underFile.DeleteKey("S", "K"));
    EXPECT_FALSE(underFile.DeleteSection("S"));
    EXPECT_FALSE(IniHelper(Path()).SetValue("S", "K", "two\nlines"));
}

// A file beyond the size the reader takes (sparse, so it costs no disk):
// the default comes back and one warning names the file and the reason; a
// missing file gives the default without a line.
TEST_F(IniHelperTest, AFileTooLargeToReadGivesTheDefaultAndIsLogged) {
    velquist::testing::TestProgramFolder();
    vqtest::WriteText(Path(), "[S]\r\nK=V\r\n");
    ASSERT_EQ(::truncate(Path().c_str(), static_cast<off_t>(velquist::platform::kProfileFileSizeLimit) + 1), 0);
    EXPECT_EQ(IniHelper(Path()).GetValue("S", "K", "fallback"), "fallback");
    const auto lines = velquist::testing::LoggedLinesWith(Path());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(std::system_category().message(EFBIG)), std::string::npos) << lines[0];

    EXPECT_EQ(IniHelper(Path("missing.ini")).GetValue("S", "K", "fallback"), "fallback");
    EXPECT_TRUE(velquist::testing::LoggedLinesWith(Path("missing.ini")).empty());
}

} // namespace
