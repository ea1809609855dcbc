#include "ScopedTestState.h"

#include "velquist/platform/Power.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#ifdef _WIN32
#include "velquist/platform/PowerFunctions.h"
#endif

using velquist::platform::Guid;

namespace {

const char* const kBalancedText = "381b4222-f694-41f0-9685-ff5bb260df2e";
const char* const kHighText = "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c";
const char* const kSleepText = "238c9fa8-0aad-41ed-83f4-97be242c8f20";
const char* const kIdleText = "29f6c1db-86da-48c5-9fdb-f2b67b1f44da";

Guid G(const char* text) {
    const auto guid = Guid::TryParse(text);
    EXPECT_TRUE(guid.has_value()) << text;
    return guid.value_or(Guid{});
}

TEST(GuidTest, ParsesTheTextFormsAndWritesLowerCase) {
    const Guid balanced = G(kBalancedText);
    EXPECT_EQ(balanced.Data1, 0x381b4222u);
    EXPECT_EQ(balanced.Data2, 0xf694u);
    EXPECT_EQ(balanced.Data3, 0x41f0u);
    EXPECT_EQ(balanced.Data4[0], 0x96u);
    EXPECT_EQ(balanced.Data4[7], 0x2eu);
    EXPECT_EQ(balanced.ToString(), kBalancedText);
    EXPECT_EQ(G("{238C9FA8-0AAD-41ED-83F4-97BE242C8F20}"), G(kSleepText));
    EXPECT_EQ(G("238C9FA8-0AAD-41ED-83F4-97BE242C8F20").ToString(), kSleepText);
    EXPECT_NE(G(kBalancedText), G(kHighText));
}

TEST(GuidTest, RefusesOtherText) {
    for (const char* text : {"", "381b4222f69441f09685ff5bb260df2e", "381b4222-f694-41f0-9685-ff5bb260df2",
                             "{381b4222-f694-41f0-9685-ff5bb260df2e", "381b4222-f694-41f0-9685-ff5bb260df2g",
                             "381b4222+f694-41f0-9685-ff5bb260df2e", " 381b4222-f694-41f0-9685-ff5bb260df2"})
        EXPECT_FALSE(Guid::TryParse(text).has_value()) << text;
}

#ifndef _WIN32

class PowerStandInTest : public ::testing::Test {
protected:
    void Seed(const std::string& json) { vqtest::WriteText(_standIn.Path() / "power.json", json); }
    std::string Stored() { return vqtest::ReadText(_standIn.Path() / "power.json"); }

    // Balanced (active) with a 900 s AC sleep timeout, High performance with 0.
    void SeedTwoSchemes(const std::string& failures = "{}") {
        Seed(std::string(R"({"ActiveScheme": ")") + kBalancedText + R"(", "Schemes": {")" + kBalancedText + R"(": {")" +
             kSleepText + R"(": {")" + kIdleText + R"(": 900}}, ")" + "8C5E7FDA-E8BF-4A96-9A85-A6E23A8C635C" +
             R"(": {")" + kSleepText + R"(": {")" + kIdleText + R"(": 0}}}, "Failures": )" + failures + "}");
    }

    vqtest::StandInScope _standIn;
};

TEST_F(PowerStandInTest, ActiveSchemeIsReadAndSwitchedAmongTheStoredSchemes) {
    SeedTwoSchemes();
    Guid active;
    ASSERT_EQ(velquist::platform::PowerGetActiveScheme(active), 0u);
    EXPECT_EQ(active, G(kBalancedText));

    ASSERT_EQ(velquist::platform::PowerSetActiveScheme(G(kHighText)), 0u);
    ASSERT_EQ(velquist::platform::PowerGetActiveScheme(active), 0u);
    EXPECT_EQ(active, G(kHighText));

    // A scheme the system does not have: refused, the active one stays.
    const std::string before = Stored();
    EXPECT_EQ(velquist::platform::PowerSetActiveScheme(G("a1841308-3541-4fab-bc81-f71556f20b4a")),
              static_cast<std::uint32_t>(ENOENT));
    EXPECT_EQ(Stored(), before);
}

TEST_F(PowerStandInTest, AcValuesAreReadAndWrittenPerScheme) {
    SeedTwoSchemes();
    std::uint32_t value = 1;
    ASSERT_EQ(velquist::platform::PowerReadACValueIndex(G(kHighText), G(kSleepText), G(kIdleText), value), 0u);
    EXPECT_EQ(value, 0u);
    ASSERT_EQ(velquist::platform::PowerReadACValueIndex(G(kBalancedText), G(kSleepText), G(kIdleText), value), 0u);
    EXPECT_EQ(value, 900u);

    ASSERT_EQ(velquist::platform::PowerWriteACValueIndex(G(kBalancedText), G(kSleepText), G(kIdleText), 4294967295u),
              0u);
    ASSERT_EQ(velquist::platform::PowerReadACValueIndex(G(kBalancedText), G(kSleepText), G(kIdleText), value), 0u);
    EXPECT_EQ(value, 4294967295u);
    // The other scheme keeps its own value.
    ASSERT_EQ(velquist::platform::PowerReadACValueIndex(G(kHighText), G(kSleepText), G(kIdleText), value), 0u);
    EXPECT_EQ(value, 0u);

    // A setting that is not stored and a scheme that does not exist.
    value = 7;
    EXPECT_EQ(velquist::platform::PowerReadACValueIndex(G(kBalancedText), G(kSleepText), G(kHighText), value),
              static_cast<std::uint32_t>(ENOENT));
    EXPECT_EQ(value, 7u);
    const Guid missing = G("a1841308-3541-4fab-bc81-f71556f20b4a");
    EXPECT_EQ(velquist::platform::PowerWriteACValueIndex(missing, G(kSleepText), G(kIdleText), 0),
              static_cast<std::uint32_t>(ENOENT));
    EXPECT_EQ(velquist::platform::PowerReadACValueIndex(missing, G(kSleepText), G(kIdleText), value),
              static_cast<std::uint32_t>(ENOENT));
}

TEST_F(PowerStandInTest, AskedForFailuresComeBackWithTheirCodeAndChangeNothing) {
    struct Case {
        const char* Function;
        std::uint32_t Code;
    };
    for (const Case c : {Case{"PowerGetActiveScheme", 5}, Case{"PowerSetActiveScheme", 13},
                         Case{"PowerReadACValueIndex", 21}, Case{"PowerWriteACValueIndex", 1}}) {
        SCOPED_TRACE(c.Function);
        SeedTwoSchemes(std::string("{\"") + c.Function + "\": " + std::to_string(c.Code) + "}");
        const std::string before = Stored();
        Guid active;
        std::uint32_t value = 0;
        const std::uint32_t get = velquist::platform::PowerGetActiveScheme(active);
        const std::uint32_t set = velquist::platform::PowerSetActiveScheme(G(kHighText));
        const std::uint32_t read =
            velquist::platform::PowerReadACValueIndex(G(kBalancedText), G(kSleepText), G(kIdleText), value);
        const std::uint32_t write =
            velquist::platform::PowerWriteACValueIndex(G(kBalancedText), G(kSleepText), G(kIdleText), 1);
        EXPECT_EQ(get, c.Function == std::string("PowerGetActiveScheme") ? c.Code : 0u);
        EXPECT_EQ(set, c.Function == std::string("PowerSetActiveScheme") ? c.Code : 0u);
        EXPECT_EQ(read, c.Function == std::string("PowerReadACValueIndex") ? c.Code : 0u);
        EXPECT_EQ(write, c.Function == std::string("PowerWriteACValueIndex") ? c.Code : 0u);
        if (set != 0 && write != 0) {
            EXPECT_EQ(Stored(), before);
        }
    }
}

TEST_F(PowerStandInTest, NoFileMeansNoSchemeAndBrokenStateIsAnErrorCode) {
    Guid active = G(kHighText);
    EXPECT_EQ(velquist::platform::PowerGetActiveScheme(active), static_cast<std::uint32_t>(ENOENT));
    EXPECT_EQ(active, G(kHighText));
    EXPECT_EQ(velquist::platform::PowerSetActiveScheme(G(kBalancedText)), static_cast<std::uint32_t>(ENOENT));

    for (const char* broken : {"not json", "[]", R"({"ActiveScheme": "nope"})", R"({"ActiveScheme": 3})",
                               R"({"ActiveScheme": "381b4222-f694-41f0-9685-ff5bb260df2e", "Failures": []})"}) {
        Seed(broken);
        EXPECT_EQ(velquist::platform::PowerGetActiveScheme(active), static_cast<std::uint32_t>(EBADMSG)) << broken;
        EXPECT_EQ(Stored(), broken);
    }

    // The state folder is a plain file: every call fails with its errno.
    vqtest::WriteText(_standIn.Path() / "file", "x");
    vqtest::ScopedEnv env("VELQUIST_STANDIN_DIR", vqtest::Utf8(_standIn.Path() / "file"));
    EXPECT_EQ(velquist::platform::PowerGetActiveScheme(active), static_cast<std::uint32_t>(ENOTDIR));
    std::uint32_t value = 0;
    EXPECT_EQ(velquist::platform::PowerWriteACValueIndex(G(kBalancedText), G(kSleepText), G(kIdleText), 0),
              static_cast<std::uint32_t>(ENOTDIR));
    EXPECT_EQ(velquist::platform::PowerReadACValueIndex(G(kBalancedText), G(kSleepText), G(kIdleText), value),
              static_cast<std::uint32_t>(ENOTDIR));
}

#else // _WIN32: the calls through a table of our own (Wine has no power functions)

using velquist::platform::PowerFunctions;

// What the fake functions saw; one test at a time.
struct Recorded {
    std::vector<std::string> Calls;
    std::vector<HKEY> RootKeys;
    std::vector<HLOCAL> Freed;
    GUID* Handed = nullptr;
    DWORD Result = ERROR_SUCCESS;
    bool HandBuffer = true;
    GUID Active{};
    GUID LastScheme{}, LastSubGroup{}, LastSetting{};
    DWORD Value = 0;
} g_recorded;

GUID ToWin(const Guid& g) {
    GUID out{};
    out.Data1 = g.Data1;
    out.Data2 = g.Data2;
    out.Data3 = g.Data3;
    for (int i = 0; i < 8; ++i) out.Data4[i] = g.Data4[i];
    return out;
}

bool Same(const GUID& a, const GUID& b) { return IsEqualGUID(a, b) != 0; }

DWORD WINAPI FakeGetActiveScheme(HKEY root, GUID** scheme) {
    g_recorded.Calls.push_back("get");
    g_recorded.RootKeys.push_back(root);
    if (g_recorded.HandBuffer) {
        auto* buffer = static_cast<GUID*>(LocalAlloc(LMEM_FIXED, sizeof(GUID)));
        *buffer = g_recorded.Active;
        g_recorded.Handed = buffer;
        *scheme = buffer;
    }
    return g_recorded.Result;
}

DWORD WINAPI FakeSetActiveScheme(HKEY root, const GUID* scheme) {
    g_recorded.Calls.push_back("set");
    g_recorded.RootKeys.push_back(root);
    g_recorded.LastScheme = *scheme;
    return g_recorded.Result;
}

DWORD WINAPI FakeRead(HKEY root, const GUID* scheme, const GUID* subGroup, const GUID* setting, DWORD* value) {
    g_recorded.Calls.push_back("read");
    g_recorded.RootKeys.push_back(root);
    g_recorded.LastScheme = *scheme;
    g_recorded.LastSubGroup = *subGroup;
    g_recorded.LastSetting = *setting;
    if (g_recorded.Result == ERROR_SUCCESS) *value = g_recorded.Value;
    return g_recorded.Result;
}

DWORD WINAPI FakeWrite(HKEY root, const GUID* scheme, const GUID* subGroup, const GUID* setting, DWORD value) {
    g_recorded.Calls.push_back("write");
    g_recorded.RootKeys.push_back(root);
    g_recorded.LastScheme = *scheme;
    g_recorded.LastSubGroup = *subGroup;
    g_recorded.LastSetting = *setting;
    g_recorded.Value = value;
    return g_recorded.Result;
}

HLOCAL WINAPI RecordingFree(HLOCAL memory) {
    g_recorded.Freed.push_back(memory);
    return LocalFree(memory);
}

class PowerSeamTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_recorded = Recorded{};
        _table.GetActiveScheme = &FakeGetActiveScheme;
        _table.SetActiveScheme = &FakeSetActiveScheme;
        _table.ReadACValueIndex = &FakeRead;
        _table.WriteACValueIndex = &FakeWrite;
        _table.FreeBuffer = &RecordingFree;
        velquist::platform::UsePowerFunctions(&_table);
    }
    void TearDown() override { velquist::platform::UsePowerFunctions(nullptr); }
    PowerFunctions _table;
};

TEST_F(PowerSeamTest, TheActiveSchemeIsCopiedOutAndItsBufferFreedOnEveryOutcome) {
    g_recorded.Active = ToWin(G(kHighText));
    Guid active;
    ASSERT_EQ(velquist::platform::PowerGetActiveScheme(active), 0u);
    EXPECT_EQ(active, G(kHighText));
    ASSERT_EQ(g_recorded.Freed.size(), 1u);
    EXPECT_EQ(g_recorded.Freed[0], g_recorded.Handed);

    // A failing call that still handed a buffer: freed, nothing copied.
    g_recorded.Freed.clear();
    g_recorded.Result = ERROR_ACCESS_DENIED;
    Guid untouched = G(kBalancedText);
    EXPECT_EQ(velquist::platform::PowerGetActiveScheme(untouched), static_cast<std::uint32_t>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(untouched, G(kBalancedText));
    ASSERT_EQ(g_recorded.Freed.size(), 1u);

    // Success without a buffer: nothing to free, no GUID made up.
    g_recorded.Freed.clear();
    g_recorded.Result = ERROR_SUCCESS;
    g_recorded.HandBuffer = false;
    EXPECT_EQ(velquist::platform::PowerGetActiveScheme(untouched), static_cast<std::uint32_t>(ERROR_INVALID_DATA));
    EXPECT_TRUE(g_recorded.Freed.empty());
    for (HKEY root : g_recorded.RootKeys) EXPECT_EQ(root, nullptr);
}

TEST_F(PowerSeamTest, SchemesSubGroupsSettingsAndValuesReachTheSystemUnchanged) {
    ASSERT_EQ(velquist::platform::PowerSetActiveScheme(G(kBalancedText)), 0u);
    EXPECT_TRUE(Same(g_recorded.LastScheme, ToWin(G(kBalancedText))));

    ASSERT_EQ(velquist::platform::PowerWriteACValueIndex(G(kHighText), G(kSleepText), G(kIdleText), 900), 0u);
    EXPECT_TRUE(Same(g_recorded.LastScheme, ToWin(G(kHighText))));
    EXPECT_TRUE(Same(g_recorded.LastSubGroup, ToWin(G(kSleepText))));
    EXPECT_TRUE(Same(g_recorded.LastSetting, ToWin(G(kIdleText))));
    EXPECT_EQ(g_recorded.Value, 900u);

    g_recorded.Value = 4294967295u;
    std::uint32_t value = 0;
    ASSERT_EQ(velquist::platform::PowerReadACValueIndex(G(kBalancedText), G(kSleepText), G(kIdleText), value), 0u);
    EXPECT_EQ(value, 4294967295u);
    EXPECT_TRUE(Same(g_recorded.LastScheme, ToWin(G(kBalancedText))));

    // Failures come back with the system's code; a failed read leaves the value.
    g_recorded.Result = ERROR_FILE_NOT_FOUND;
    value = 5;
    EXPECT_EQ(velquist::platform::PowerReadACValueIndex(G(kBalancedText), G(kSleepText), G(kIdleText), value),
              static_cast<std::uint32_t>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(value, 5u);
    EXPECT_EQ(velquist::platform::PowerSetActiveScheme(G(kHighText)), static_cast<std::uint32_t>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(velquist::platform::PowerWriteACValueIndex(G(kHighText), G(kSleepText), G(kIdleText), 0),
              static_cast<std::uint32_t>(ERROR_FILE_NOT_FOUND));
    const std::vector<std::string> calls{"set", "write", "read", "read", "set", "write"};
    EXPECT_EQ(g_recorded.Calls, calls);
    for (HKEY root : g_recorded.RootKeys) EXPECT_EQ(root, nullptr);
}

TEST_F(PowerSeamTest, AFunctionTheTableLacksFailsWithoutACall) {
    PowerFunctions empty;
    velquist::platform::UsePowerFunctions(&empty);
    Guid active;
    std::uint32_t value = 0;
    EXPECT_EQ(velquist::platform::PowerGetActiveScheme(active), static_cast<std::uint32_t>(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(velquist::platform::PowerSetActiveScheme(active), static_cast<std::uint32_t>(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(velquist::platform::PowerReadACValueIndex(active, active, active, value),
              static_cast<std::uint32_t>(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(velquist::platform::PowerWriteACValueIndex(active, active, active, 0),
              static_cast<std::uint32_t>(ERROR_PROC_NOT_FOUND));
    EXPECT_TRUE(g_recorded.Calls.empty());
}

TEST(PowerLoadTest, TheSystemPowrProfIsLoadedAndWhatItLacksFailsCleanly) {
    // Windows has all four; Wine 8 exports the scheme functions as failing
    // stubs and lacks the AC value functions.
    const PowerFunctions& loaded = velquist::platform::LoadedPowerFunctions();
    EXPECT_NE(loaded.GetActiveScheme, nullptr);
    EXPECT_NE(loaded.SetActiveScheme, nullptr);
    EXPECT_NE(loaded.FreeBuffer, nullptr);
    EXPECT_EQ(velquist::platform::PowerFunctionsLoadError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));

    // The real calls answer with a code; on failure nothing is handed back.
    Guid active = G(kBalancedText);
    const std::uint32_t result = velquist::platform::PowerGetActiveScheme(active);
    if (result != 0) {
        EXPECT_EQ(active, G(kBalancedText)) << result;
    }
    std::uint32_t value = 77;
    const std::uint32_t read =
        velquist::platform::PowerReadACValueIndex(G(kBalancedText), G(kSleepText), G(kIdleText), value);
    if (loaded.ReadACValueIndex == nullptr) {
        EXPECT_EQ(read, static_cast<std::uint32_t>(ERROR_PROC_NOT_FOUND));
    }
    if (read != 0) {
        EXPECT_EQ(value, 77u);
    }
    if (loaded.WriteACValueIndex == nullptr) {
        EXPECT_EQ(velquist::platform::PowerWriteACValueIndex(G(kBalancedText), G(kSleepText), G(kIdleText), 900),
                  static_cast<std::uint32_t>(ERROR_PROC_NOT_FOUND));
    }
}

#endif

} // namespace
