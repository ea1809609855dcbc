#include "ScopedTestState.h"

#include "velquist/platform/Errors.h"
#include "velquist/platform/Registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <limits>

using namespace velquist::platform;

namespace {

// Every test works below this key; on Windows the tests remove it, on Linux
// the stand-in lives in a temporary folder.
const std::string kBase = "Software\\VelquistTests";

#ifdef _WIN32
constexpr long kAccessDenied = ERROR_ACCESS_DENIED;
#else
constexpr long kAccessDenied = EACCES;
#endif

void RemoveTestKeys() {
#ifdef _WIN32
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\VelquistTests");
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VelquistTests");
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\WOW6432Node\\VelquistTests");
#endif
}

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { RemoveTestKeys(); }
    void TearDown() override { RemoveTestKeys(); }

    RegistryKey Create(const std::string& path) {
        auto key = RegistryKey::CreateSubKey(RegistryHive::CurrentUser, RegistryView::Default, kBase + "\\" + path);
        EXPECT_TRUE(key.has_value());
        return std::move(*key);
    }

    vqtest::StandInScope _standIn;
};

TEST_F(RegistryTest, OpenMissingKeyGivesNothing) {
    EXPECT_FALSE(RegistryKey::Open(RegistryHive::CurrentUser, RegistryView::Default, kBase + "\\Missing", false));
    EXPECT_FALSE(
        RegistryKey::Open(RegistryHive::CurrentUser, RegistryView::Default, kBase + "\\Missing\\Deeper", true));
}

TEST_F(RegistryTest, EveryKindRoundTripsThroughAFreshKey) {
    const std::vector<std::pair<std::string, RegistryValue>> cases = {
        {"Text", {RegistryValueKind::String, std::string("Grüße \xE2\x82\xAC")}},
        {"Empty", {RegistryValueKind::String, std::string()}},
        {"Expand", {RegistryValueKind::ExpandString, std::string("%SystemRoot%\\System32")}},
        {"DwordMinusOne", {RegistryValueKind::DWord, std::int32_t{-1}}},
        {"DwordMax", {RegistryValueKind::DWord, std::numeric_limits<std::int32_t>::max()}},
        {"Qword", {RegistryValueKind::QWord, std::int64_t{-5000000000LL}}},
        {"Multi", {RegistryValueKind::MultiString, std::vector<std::string>{"one", "two words", "drei"}}},
        {"MultiEmpty", {RegistryValueKind::MultiString, std::vector<std::string>{}}},
        {"Bytes", {RegistryValueKind::Binary, std::vector<std::uint8_t>{0x00, 0xFF, 0x10, 0x00}}},
        {"NoBytes", {RegistryValueKind::Binary, std::vector<std::uint8_t>{}}},
    };
    {
        RegistryKey key = Create("Kinds\\Nested\\Deep");
        for (const auto& [name, value] : cases) key.SetValue(name, value);
    }
    auto reopened =
        RegistryKey::Open(RegistryHive::CurrentUser, RegistryView::Default, kBase + "\\Kinds\\Nested\\Deep", false);
    ASSERT_TRUE(reopened);
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(name);
        auto read = reopened->GetValue(name);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->Kind, value.Kind);
        EXPECT_EQ(read->Data, value.Data);
    }
    EXPECT_EQ(reopened->GetValueNames().size(), cases.size());
}

TEST_F(RegistryTest, DwordTakesTheUnsignedRangeAsA64BitNumber) {
    RegistryKey key = Create("Dword");
    key.SetValue("AllBits", {RegistryValueKind::DWord, std::int64_t{0xFFFFFFFFLL}});
    auto read = key.GetValue("AllBits");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Data, RegistryData(std::int32_t{-1}));
}

TEST_F(RegistryTest, DataThatDoesNotFitTheKindIsRefusedAndNothingIsWritten) {
    const std::vector<RegistryValue> bad = {
        {RegistryValueKind::String, std::int32_t{1}},
        {RegistryValueKind::ExpandString, std::vector<std::string>{"a"}},
        {RegistryValueKind::DWord, std::string("1")},
        {RegistryValueKind::DWord, std::int64_t{0x100000000LL}},
        {RegistryValueKind::DWord, std::int64_t{std::numeric_limits<std::int32_t>::min()} - 1},
        {RegistryValueKind::QWord, std::string("1")},
        {RegistryValueKind::MultiString, std::vector<std::string>{"a", "", "b"}},
        {RegistryValueKind::MultiString, std::string("a")},
        {RegistryValueKind::Binary, std::string("00ff")},
        {RegistryValueKind::String, std::string("a\0b", 3)},
        {RegistryValueKind::String, std::string("\xC3\x28")},
        {RegistryValueKind::String, std::string("\xC0\xAF")},           // overlong "/"
        {RegistryValueKind::ExpandString, std::string("\xED\xA0\x80")}, // a surrogate
        {RegistryValueKind::Unknown, std::vector<std::uint8_t>{1}},
        {RegistryValueKind::String, std::monostate{}},
    };
    RegistryKey key = Create("Bad");
    for (std::size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_THROW(key.SetValue("V", bad[i]), ArgumentError);
        EXPECT_FALSE(key.GetValue("V"));
    }
}

TEST_F(RegistryTest, KeyAndValueNamesMatchWithoutRegardToCase) {
    {
        RegistryKey key = Create("CaseTest");
        key.SetValue("MixedName", {RegistryValueKind::String, std::string("first")});
    }
    auto key =
        RegistryKey::Open(RegistryHive::CurrentUser, RegistryView::Default, "SOFTWARE\\velquisttests\\CASETEST", true);
    ASSERT_TRUE(key);
    auto read = key->GetValue("MIXEDNAME");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Data, RegistryData(std::string("first")));
    key->SetValue("mixedname", {RegistryValueKind::String, std::string("second")});
    // One value, still listed as first written.
    EXPECT_EQ(key->GetValueNames(), std::vector<std::string>{"MixedName"});
    EXPECT_EQ(key->GetValue("MixedName")->Data, RegistryData(std::string("second")));
}

TEST_F(RegistryTest, SubKeyNamesAndDefaultValueAreListed) {
    RegistryKey parent = Create("Parent");
    Create("Parent\\Alpha");
    Create("Parent\\Beta\\Gamma");
    parent.SetValue("", {RegistryValueKind::String, std::string("default")});
    auto names = parent.GetSubKeyNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_EQ(parent.GetValueNames(), std::vector<std::string>{""});
    EXPECT_EQ(parent.GetValue("")->Data, RegistryData(std::string("default")));
}

TEST_F(RegistryTest, DeleteValueRemovesOnlyThatValue) {
    RegistryKey key = Create("Delete");
    key.SetValue("Keep", {RegistryValueKind::DWord, std::int32_t{1}});
    key.SetValue("Drop", {RegistryValueKind::DWord, std::int32_t{2}});
    key.DeleteValue("DROP");
    key.DeleteValue("NeverThere");
    EXPECT_FALSE(key.GetValue("Drop"));
    EXPECT_EQ(key.GetValueNames(), std::vector<std::string>{"Keep"});
}

TEST_F(RegistryTest, KeyOpenedForReadingRefusesWrites) {
    Create("ReadOnly");
    auto key = RegistryKey::Open(RegistryHive::CurrentUser, RegistryView::Default, kBase + "\\ReadOnly", false);
    ASSERT_TRUE(key);
    try {
        key->SetValue("X", {RegistryValueKind::DWord, std::int32_t{1}});
        FAIL() << "the write went through";
    } catch (const NativeError& e) {
        EXPECT_EQ(e.NativeErrorCode(), kAccessDenied);
    }
    EXPECT_FALSE(key->GetValue("X"));
}

TEST_F(RegistryTest, ThirtyTwoBitViewOfSoftwareLivesUnderWow6432Node) {
    auto key = RegistryKey::CreateSubKey(RegistryHive::LocalMachine, RegistryView::Registry32,
                                         "SOFTWARE\\VelquistTests\\View");
    ASSERT_TRUE(key);
    key->SetValue("Bits", {RegistryValueKind::DWord, std::int32_t{32}});

    auto redirected = RegistryKey::Open(RegistryHive::LocalMachine, RegistryView::Registry64,
                                        "SOFTWARE\\WOW6432Node\\VelquistTests\\View", false);
    ASSERT_TRUE(redirected);
    EXPECT_EQ(redirected->GetValue("Bits")->Data, RegistryData(std::int32_t{32}));
    EXPECT_FALSE(RegistryKey::Open(RegistryHive::LocalMachine, RegistryView::Registry64,
                                   "SOFTWARE\\VelquistTests\\View", false));
    EXPECT_FALSE(
        RegistryKey::Open(RegistryHive::LocalMachine, RegistryView::Default, "SOFTWARE\\VelquistTests\\View", false));
    EXPECT_TRUE(RegistryKey::Open(RegistryHive::LocalMachine, RegistryView::Registry32, "SOFTWARE\\VelquistTests\\View",
                                  false));
}

#ifndef _WIN32

std::filesystem::path HiveFile(const vqtest::StandInScope& s, const char* name) { return s.Path() / "registry" / name; }

TEST_F(RegistryTest, MissingHiveFileIsAnEmptyHiveAndReadingCreatesNothing) {
    auto root = RegistryKey::Open(RegistryHive::LocalMachine, RegistryView::Default, "", false);
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->GetSubKeyNames().empty());
    EXPECT_FALSE(RegistryKey::Open(RegistryHive::LocalMachine, RegistryView::Default, "SOFTWARE", false));
    EXPECT_FALSE(std::filesystem::exists(_standIn.Path() / "registry"));
}

TEST_F(RegistryTest, SeededHiveIsReadAndWritesKeepItsLayout) {
    vqtest::WriteText(HiveFile(_standIn, "HKLM.json"), R"({
  "Keys": {
    "SOFTWARE": {
      "Keys": {
        "Maker": {
          "Values": {
            "InstallLocation": {"Kind": "REG_SZ", "Data": "D:\\Scan"},
            "Flags": {"Kind": "REG_DWORD", "Data": 4294967295},
            "Path": {"Kind": "REG_EXPAND_SZ", "Data": "%ProgramFiles%\\X"},
            "Big": {"Kind": "REG_QWORD", "Data": 18446744073709551615},
            "List": {"Kind": "REG_MULTI_SZ", "Data": ["a", "b"]},
            "Blob": {"Kind": "REG_BINARY", "Data": "00ABff"}
          }
        }
      }
    }
  }
})");
    auto key = RegistryKey::Open(RegistryHive::LocalMachine, RegistryView::Registry64, "software\\MAKER", true);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->GetValue("installlocation")->Data, RegistryData(std::string("D:\\Scan")));
    EXPECT_EQ(key->GetValue("Flags")->Data, RegistryData(std::int32_t{-1}));
    EXPECT_EQ(key->GetValue("Path")->Kind, RegistryValueKind::ExpandString);
    EXPECT_EQ(key->GetValue("Big")->Data, RegistryData(std::int64_t{-1}));
    EXPECT_EQ(key->GetValue("List")->Data, RegistryData(std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(key->GetValue("Blob")->Data, RegistryData(std::vector<std::uint8_t>{0x00, 0xAB, 0xFF}));

    key->SetValue("Added", {RegistryValueKind::DWord, std::int32_t{-2}});
    const std::string text = vqtest::ReadText(HiveFile(_standIn, "HKLM.json"));
    EXPECT_NE(text.find(R"("Added": {
              "Kind": "REG_DWORD",
              "Data": 4294967294
            })"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(R"("Blob": {
              "Kind": "REG_BINARY",
              "Data": "00ABff")"),
              std::string::npos)
        << text;
    // No temporary file is left beside the hive.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(_standIn.Path() / "registry"), {}), 1);
}

TEST_F(RegistryTest, MalformedHiveFileIsAnErrorAndIsLeftAsItIs) {
    const std::string broken = "{\"Keys\": {\"SOFTWARE\": ";
    vqtest::WriteText(HiveFile(_standIn, "HKLM.json"), broken);
    try {
        RegistryKey::Open(RegistryHive::LocalMachine, RegistryView::Default, "SOFTWARE", false);
        FAIL() << "a broken hive was read";
    } catch (const NativeError& e) {
        EXPECT_EQ(e.NativeErrorCode(), EBADMSG);
        EXPECT_NE(std::string(e.what()).find("HKLM.json"), std::string::npos) << e.what();
    }
    EXPECT_THROW(RegistryKey::CreateSubKey(RegistryHive::LocalMachine, RegistryView::Default, "SOFTWARE\\New"),
                 NativeError);
    EXPECT_EQ(vqtest::ReadText(HiveFile(_standIn, "HKLM.json")), broken);

    vqtest::WriteText(HiveFile(_standIn, "HKCU.json"), R"({"Keys": {"Software": {"Keys": []}}})");
    EXPECT_THROW(RegistryKey::Open(RegistryHive::CurrentUser, RegistryView::Default, "Software\\X", false),
                 NativeError);
}

TEST_F(RegistryTest, ValueOfTheWrongTypeIsAnErrorWhileOthersStayUsable) {
    const std::vector<std::string> badEntries = {
        R"({"Kind": "REG_DWORD", "Data": "7"})",
        R"({"Kind": "REG_DWORD", "Data": 4294967296})",
        R"({"Kind": "REG_SZ", "Data": 7})",
        R"({"Kind": "REG_BINARY", "Data": "abc"})",
        R"({"Kind": "REG_MULTI_SZ", "Data": ["a", 1]})",
        R"({"Kind": "REG_LINK", "Data": ""})",
        R"({"Data": 1})",
        R"("just text")",
    };
    for (const auto& entry : badEntries) {
        SCOPED_TRACE(entry);
        vqtest::WriteText(HiveFile(_standIn, "HKCU.json"), R"({"Keys": {"K": {"Values": {"Bad": )" + entry +
                                                               R"(, "Good": {"Kind": "REG_SZ", "Data": "ok"}}}}})");
        auto key = RegistryKey::Open(RegistryHive::CurrentUser, RegistryView::Default, "K", true);
        ASSERT_TRUE(key);
        EXPECT_THROW(key->GetValue("Bad"), NativeError);
        EXPECT_EQ(key->GetValue("Good")->Data, RegistryData(std::string("ok")));
        EXPECT_EQ(key->GetValueNames(), (std::vector<std::string>{"Bad", "Good"}));
        // Writing another value keeps the bad one as it was.
        key->SetValue("New", {RegistryValueKind::DWord, std::int32_t{1}});
        EXPECT_THROW(key->GetValue("Bad"), NativeError);
    }
}

TEST_F(RegistryTest, UnusableHiveLocationIsAnError) {
    // The hive path is a folder.
    std::filesystem::create_directories(HiveFile(_standIn, "HKLM.json"));
    EXPECT_THROW(RegistryKey::Open(RegistryHive::LocalMachine, RegistryView::Default, "SOFTWARE", false), NativeError);

    // The stand-in folder is a regular file: reads and writes fail with ENOTDIR.
    vqtest::WriteText(_standIn.Path() / "file", "x");
    vqtest::ScopedEnv env("VELQUIST_STANDIN_DIR", vqtest::Utf8(_standIn.Path() / "file"));
    for (bool write : {false, true}) {
        try {
            if (write)
                RegistryKey::CreateSubKey(RegistryHive::CurrentUser, RegistryView::Default, "Software\\X");
            else
                RegistryKey::Open(RegistryHive::CurrentUser, RegistryView::Default, "Software", false);
            FAIL() << "no error";
        } catch (const NativeError& e) {
            EXPECT_EQ(e.NativeErrorCode(), ENOTDIR) << e.what();
        }
    }
    EXPECT_EQ(vqtest::ReadText(_standIn.Path() / "file"), "x");
}

TEST_F(RegistryTest, KeyRemovedBehindAnOpenKeyIsAnError) {
    RegistryKey key = Create("Gone");
    vqtest::WriteText(HiveFile(_standIn, "HKCU.json"), "{}");
    EXPECT_THROW(key.GetValueNames(), NativeError);
    EXPECT_THROW(key.SetValue("X", {RegistryValueKind::DWord, std::int32_t{1}}), NativeError);
}

#endif

} // namespace

#ifndef _WIN32
namespace {

// The stand-in's key security: a key marked "AccessDenied" opens for reading
// but refuses opening for writing, as a key whose access list forbids it.
TEST_F(RegistryTest, AKeyMarkedDeniedRefusesWriting) {
    {
        RegistryKey key = Create("Locked");
        key.SetValue("Kept", {RegistryValueKind::DWord, std::int32_t{7}});
    }
    const auto hive = HiveFile(_standIn, "HKCU.json");
    std::string text = vqtest::ReadText(hive);
    const std::string marker = "\"Locked\": {";
    const auto at = text.find(marker);
    ASSERT_NE(at, std::string::npos) << text;
    text.insert(at + marker.size(), "\"AccessDenied\": true, ");
    vqtest::WriteText(hive, text);

    const std::string path = kBase + "\\Locked";
    auto reader = RegistryKey::Open(RegistryHive::CurrentUser, RegistryView::Default, path, false);
    ASSERT_TRUE(reader);
    EXPECT_EQ(std::get<std::int32_t>(reader->GetValue("Kept")->Data), 7);
    for (bool create : {false, true}) {
        try {
            if (create)
                RegistryKey::CreateSubKey(RegistryHive::CurrentUser, RegistryView::Default, path);
            else
                RegistryKey::Open(RegistryHive::CurrentUser, RegistryView::Default, path, true);
            ADD_FAILURE() << "opened for writing";
        } catch (const NativeError& e) {
            EXPECT_EQ(e.NativeErrorCode(), kAccessDenied);
        }
    }
    // Its sub-keys are not covered.
    EXPECT_TRUE(RegistryKey::CreateSubKey(RegistryHive::CurrentUser, RegistryView::Default, path + "\\Inner"));
    EXPECT_NE(vqtest::ReadText(hive).find("\"AccessDenied\": true"), std::string::npos);
}

} // namespace
#endif
