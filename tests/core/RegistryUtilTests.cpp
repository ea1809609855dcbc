#include "../platform/ScopedTestState.h"

#include "velquist/core/Utils/RegistryUtil.h"
#include "velquist/platform/Errors.h"

#include <gtest/gtest.h>

#include <cerrno>

using velquist::utils::RegistryUtil;
using namespace velquist::platform;

namespace {

const std::string kPolicy = "SYSTEM\\CurrentControlSet\\Control\\CI\\Policy";
const std::string kPolicyValue = "VerifiedAndReputablePolicyState";

class RegistryUtilTest : public ::testing::Test {
protected:
    vqtest::StandInScope _standIn;

    std::string ArgumentErrorOf(const std::function<void()>& call) {
        try {
            call();
        } catch (const ArgumentError& e) {
            return e.what();
        }
        return "<no error>";
    }
};

TEST_F(RegistryUtilTest, BlankSubKeyPathIsReportedBeforeTheValueName) {
    for (const std::string blank : {"", " ", "\t\r\n", "\xC2\xA0", "\xE3\x80\x80 "}) {
        EXPECT_EQ(ArgumentErrorOf([&] { RegistryUtil::ValueExists(RegistryHive::LocalMachine, blank, ""); }),
                  "subKeyPath");
        EXPECT_EQ(ArgumentErrorOf([&] { RegistryUtil::SetDword(RegistryHive::LocalMachine, blank, "", 1); }),
                  "subKeyPath");
    }
    EXPECT_EQ(ArgumentErrorOf([&] { RegistryUtil::ValueExists(RegistryHive::LocalMachine, "SOFTWARE", ""); }),
              "valueName");
    EXPECT_EQ(ArgumentErrorOf([&] { RegistryUtil::SetString(RegistryHive::LocalMachine, "SOFTWARE\\X", "", "v"); }),
              "valueName");
    // Nothing was written by the refused calls.
    EXPECT_FALSE(std::filesystem::exists(_standIn.Path() / "registry"));
    // A name of blanks is a name.
    EXPECT_FALSE(RegistryUtil::ValueExists(RegistryHive::LocalMachine, "SOFTWARE", " "));
}

TEST_F(RegistryUtilTest, ValueNamesAreComparedExactly) {
    RegistryUtil::SetDword(RegistryHive::LocalMachine, kPolicy, kPolicyValue, 0, RegistryView::Registry64);
    EXPECT_TRUE(RegistryUtil::ValueExists(RegistryHive::LocalMachine, kPolicy, kPolicyValue, RegistryView::Registry64));
    EXPECT_FALSE(RegistryUtil::ValueExists(RegistryHive::LocalMachine, kPolicy, "verifiedandreputablepolicystate",
                                           RegistryView::Registry64));
    RegistryData data = std::string("stale");
    RegistryValueKind kind = RegistryValueKind::String;
    EXPECT_FALSE(RegistryUtil::TryGetValue(RegistryHive::LocalMachine, kPolicy, "VERIFIEDANDREPUTABLEPOLICYSTATE", data,
                                           kind, RegistryView::Registry64));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(data));
    EXPECT_EQ(kind, RegistryValueKind::Unknown);
    // The key path itself is found whatever its case, as Windows does.
    EXPECT_TRUE(RegistryUtil::ValueExists(RegistryHive::LocalMachine, "system\\currentcontrolset\\control\\ci\\policy",
                                          kPolicyValue));
}

TEST_F(RegistryUtilTest, MissingSubKeyIsFalseWithoutAnError) {
    EXPECT_FALSE(RegistryUtil::ValueExists(RegistryHive::LocalMachine, kPolicy, kPolicyValue));
    RegistryData data = std::int32_t{5};
    RegistryValueKind kind = RegistryValueKind::DWord;
    EXPECT_FALSE(RegistryUtil::TryGetValue(RegistryHive::LocalMachine, kPolicy, kPolicyValue, data, kind));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(data));
    EXPECT_EQ(kind, RegistryValueKind::Unknown);
}

TEST_F(RegistryUtilTest, ExpandStringComesBackUnexpanded) {
    vqtest::ScopedEnv env("ProgramFiles", "/should/not/appear");
    RegistryUtil::SetValue(RegistryHive::CurrentUser, "Software\\Velquist", "Path", std::string("%ProgramFiles%\\Scan"),
                           RegistryValueKind::ExpandString);
    RegistryData data;
    RegistryValueKind kind{};
    ASSERT_TRUE(RegistryUtil::TryGetValue(RegistryHive::CurrentUser, "Software\\Velquist", "Path", data, kind));
    EXPECT_EQ(kind, RegistryValueKind::ExpandString);
    EXPECT_EQ(data, RegistryData(std::string("%ProgramFiles%\\Scan")));
}

TEST_F(RegistryUtilTest, SettersCreateTheWholePathWithTheirKinds) {
    const std::string path = "SOFTWARE\\Velquist\\Deep\\Er";
    RegistryUtil::SetDword(RegistryHive::LocalMachine, path, "D", -7, RegistryView::Registry64);
    RegistryUtil::SetQword(RegistryHive::LocalMachine, path, "Q", 1LL << 40, RegistryView::Registry64);
    RegistryUtil::SetString(RegistryHive::LocalMachine, path, "S", "text", RegistryView::Registry64);
    const std::tuple<std::string, RegistryValueKind, RegistryData> expected[] = {
        {"D", RegistryValueKind::DWord, std::int32_t{-7}},
        {"Q", RegistryValueKind::QWord, std::int64_t{1LL << 40}},
        {"S", RegistryValueKind::String, std::string("text")},
    };
    for (const auto& [name, expectedKind, expectedData] : expected) {
        RegistryData data;
        RegistryValueKind kind{};
        ASSERT_TRUE(RegistryUtil::TryGetValue(RegistryHive::LocalMachine, path, name, data, kind)) << name;
        EXPECT_EQ(kind, expectedKind);
        EXPECT_EQ(data, expectedData);
    }
    EXPECT_TRUE(
        RegistryKey::Open(RegistryHive::LocalMachine, RegistryView::Registry64, "SOFTWARE\\Velquist\\Deep", false));
}

TEST_F(RegistryUtilTest, ViewsAreKeptApart) {
    RegistryUtil::SetDword(RegistryHive::LocalMachine, "SOFTWARE\\Velquist", "Bits", 32, RegistryView::Registry32);
    EXPECT_TRUE(
        RegistryUtil::ValueExists(RegistryHive::LocalMachine, "SOFTWARE\\Velquist", "Bits", RegistryView::Registry32));
    EXPECT_FALSE(
        RegistryUtil::ValueExists(RegistryHive::LocalMachine, "SOFTWARE\\Velquist", "Bits", RegistryView::Registry64));
    EXPECT_TRUE(RegistryUtil::ValueExists(RegistryHive::LocalMachine, "SOFTWARE\\WOW6432Node\\Velquist", "Bits"));
}

TEST_F(RegistryUtilTest, RegistryFailuresReachTheCallerUnchanged) {
    vqtest::WriteText(_standIn.Path() / "registry" / "HKLM.json", "not json");
    EXPECT_THROW(RegistryUtil::ValueExists(RegistryHive::LocalMachine, kPolicy, kPolicyValue), NativeError);
    RegistryData data;
    RegistryValueKind kind{};
    EXPECT_THROW(RegistryUtil::TryGetValue(RegistryHive::LocalMachine, kPolicy, kPolicyValue, data, kind), NativeError);
    EXPECT_THROW(RegistryUtil::SetDword(RegistryHive::LocalMachine, kPolicy, kPolicyValue, 1), NativeError);
    EXPECT_EQ(vqtest::ReadText(_standIn.Path() / "registry" / "HKLM.json"), "not json");
    // Data that does not fit the kind.
    EXPECT_THROW(RegistryUtil::SetValue(RegistryHive::CurrentUser, "Software\\V", "X", std::string("1"),
                                        RegistryValueKind::DWord),
                 ArgumentError);
}

} // namespace
