#include "../platform/ScopedTestState.h"
#include "MemoryModules.h"
#include "RegistryStandIn.h"
#include "RuntimeStandIn.h"
#include "TestLog.h"

#include "velquist/core/Services/VirtualMemoryService.h"
#include "velquist/platform/Registry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

using velquist::services::VirtualMemoryService;
using namespace velquist::platform;

namespace {

using velquist::testsupport::Modules;

const std::string kKey(VirtualMemoryService::MemoryManagementKey);
const std::string kValue(VirtualMemoryService::PagingFilesValue);
constexpr const char* kReadFailure = "读取虚拟内存设置异常,";
constexpr const char* kWriteFailure = "设置虚拟内存设置异常,";
constexpr const char* kNoKey = "无法访问注册表键";

using Stored = std::variant<std::monostate, std::string, std::vector<std::string>, std::int32_t>;

class VirtualMemoryServiceTest : public ::testing::Test {
protected:
    void SetUp() override { velquist::testing::TestProgramFolder(); }

    void Seed(const Stored& stored) {
        auto key = RegistryKey::CreateSubKey(RegistryHive::LocalMachine, RegistryView::Registry64, kKey);
        ASSERT_TRUE(key);
        if (auto text = std::get_if<std::string>(&stored))
            key->SetValue(kValue, {RegistryValueKind::String, *text});
        else if (auto list = std::get_if<std::vector<std::string>>(&stored))
            key->SetValue(kValue, {RegistryValueKind::MultiString, *list});
        else if (auto dword = std::get_if<std::int32_t>(&stored))
            key->SetValue(kValue, {RegistryValueKind::DWord, *dword});
    }

    std::optional<RegistryValue> Read() {
        auto key = RegistryKey::Open(RegistryHive::LocalMachine, RegistryView::Registry64, kKey, false);
        if (!key) return std::nullopt;
        return key->GetValue(kValue);
    }

    static std::size_t Lines(const char* marker) { return velquist::testing::LoggedLinesWith(marker).size(); }

    vqtest::StandInScope _standIn;
    vqtest::ScopedEnv _systemDrive{"systemdrive", std::string("C:")};
    VirtualMemoryService _service{velquist::logging::GetLogger("VirtualMemoryService")};
};

struct CheckCase {
    const char* Name;
    Stored Value;
    double Initial;
    double Maximum;
    bool Expected;
    bool Logged;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.Name; }

class VirtualMemoryCheckTest : public VirtualMemoryServiceTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(VirtualMemoryCheckTest, ReadsThePagingFilesEntries) {
    const CheckCase& c = GetParam();
    Seed(c.Value);
    const std::size_t before = Lines(kReadFailure);
    EXPECT_EQ(_service.CheckVirtualMemorySetting(c.Initial, c.Maximum), c.Expected);
    EXPECT_EQ(Lines(kReadFailure), before + (c.Logged ? 1 : 0));
}

using Strings = std::vector<std::string>;

INSTANTIATE_TEST_SUITE_P(
    PagingFiles, VirtualMemoryCheckTest,
    ::testing::Values(
        CheckCase{"TextExact", std::string("C:\\pagefile.sys 24576 40960"), 24576, 40960, true, false},
        CheckCase{"TextMaximumShort", std::string("C:\\pagefile.sys 24576 40960"), 24576, 40961, false, false},
        CheckCase{"TextInitialShort", std::string("C:\\pagefile.sys 24575 40960"), 24576, 40960, false, false},
        CheckCase{"ListAnyEntry", Strings{"D:\\pagefile.sys 100 200", "C:\\pagefile.sys 30000 50000"}, 24576, 40960,
                  true, false},
        CheckCase{"ListNoEntry", Strings{"D:\\pagefile.sys 100 200", "C:\\pagefile.sys 300 500"}, 24576, 40960, false,
                  false},
        CheckCase{"TextCrLf", std::string("D:\\pagefile.sys 100 200\r\nC:\\pagefile.sys 30000 50000"), 24576, 40960,
                  true, false},
        CheckCase{"TextLf", std::string("D:\\pagefile.sys 100 200\nC:\\pagefile.sys 30000 50000\n"), 24576, 40960, true,
                  false},
        CheckCase{"TextCr", std::string("D:\\pagefile.sys 100 200\rC:\\pagefile.sys 30000 50000"), 24576, 40960, true,
                  false},
        CheckCase{"EmptyLinesAndBlanksAround", std::string("\r\n\r\n  C:\\pagefile.sys 30000 50000\t \n\n"), 24576,
                  40960, true, false},
        CheckCase{"PathOnly", std::string("C:\\pagefile.sys"), 24576, 40960, false, false},
        CheckCase{"PathAndOneSize", Strings{"C:\\pagefile.sys 30000"}, 24576, 40960, false, false},
        CheckCase{"SystemManagedPositive", std::string("C:\\pagefile.sys 0 0"), 1, 1, false, false},
        CheckCase{"SystemManagedZero", std::string("C:\\pagefile.sys 0 0"), 0, 0, true, false},
        CheckCase{"TwoBlanks", std::string("C:\\pagefile.sys  24576 40960"), 24576, 40960, false, true},
        CheckCase{"TwoBlanksBeforeAGoodEntry", Strings{"C:\\pagefile.sys  1 2", "D:\\pagefile.sys 30000 50000"}, 24576,
                  40960, false, true},
        CheckCase{"Decimal", std::string("C:\\pagefile.sys 24576.5 40960"), 24576, 40960, false, true},
        CheckCase{"DecimalMaximum", std::string("C:\\pagefile.sys 24576 40960.5"), 24576, 40960, false, true},
        // A size below the wish ends that entry before its maximum is read.
        CheckCase{"BadMaximumOfAShortEntry", Strings{"C:\\pagefile.sys 1 x", "D:\\pagefile.sys 30000 50000"}, 24576,
                  40960, true, false},
        CheckCase{"BeyondUInt32", std::string("C:\\pagefile.sys 4294967296 40960"), 24576, 40960, false, true},
        CheckCase{"UInt32Max", std::string("C:\\pagefile.sys 4294967295 4294967295"), 24576, 40960, true, false},
        CheckCase{"Signs", std::string("C:\\pagefile.sys +24576 +40960"), 24576, 40960, true, false},
        CheckCase{"NegativeZero", std::string("C:\\pagefile.sys -0 -0"), 0, 0, true, false},
        CheckCase{"Negative", std::string("C:\\pagefile.sys -1 40960"), 0, 0, false, true},
        CheckCase{"NoValue", std::monostate{}, 24576, 40960, false, false},
        CheckCase{"EmptyText", std::string(""), 0, 0, false, false},
        CheckCase{"EmptyList", Strings{}, 0, 0, false, false},
        CheckCase{"OtherKind", std::int32_t{5}, 0, 0, false, false},
        // Wishes are met in whole megabytes, as the sizes are written.
        CheckCase{"FractionalWish", std::string("C:\\pagefile.sys 24883 41472"), 24883.199999999997, 41472, true,
                  false},
        CheckCase{"FractionalWishRoundsUp", std::string("C:\\pagefile.sys 24883 41472"), 24883.6, 41472, false, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(VirtualMemoryServiceTest, NoKeyIsFalseWithoutALogLine) {
    const std::size_t before = Lines(kReadFailure);
    EXPECT_FALSE(_service.CheckVirtualMemorySetting(0, 0));
    EXPECT_EQ(Lines(kReadFailure), before);
}

TEST_F(VirtualMemoryServiceTest, AFailedReadIsLoggedAndFalse) {
    Seed(std::string("C:\\pagefile.sys 30000 50000"));
    vqtest::WriteText(_standIn.Path() / "registry" / "HKLM.json", "{ broken");
    const std::size_t before = Lines(kReadFailure);
    EXPECT_FALSE(_service.CheckVirtualMemorySetting(0, 0));
    EXPECT_EQ(Lines(kReadFailure), before + 1);
}

TEST(VirtualMemoryParseTest, ReadsUnsignedNumbersAsDotNetDoes) {
    struct Case {
        const char* Text;
        std::optional<std::uint32_t> Value;
    };
    for (const Case& c :
         {Case{"0", 0u}, Case{"24576", 24576u}, Case{"+7", 7u}, Case{"-0", 0u}, Case{" \t12\r\n", 12u}, Case{"007", 7u},
          Case{"4294967295", 4294967295u}, Case{"4294967296", std::nullopt}, Case{"99999999999999999999", std::nullopt},
          Case{"-1", std::nullopt}, Case{"", std::nullopt}, Case{"+", std::nullopt}, Case{"1.5", std::nullopt},
          Case{"1,000", std::nullopt}, Case{"1e3", std::nullopt}, Case{"+-1", std::nullopt}, Case{"1 2", std::nullopt},
          Case{"0x10", std::nullopt}}) {
        const auto parsed = VirtualMemoryService::ParseUInt32(c.Text);
        EXPECT_EQ(parsed.Value, c.Value) << c.Text;
        EXPECT_EQ(parsed.Error.empty(), c.Value.has_value()) << c.Text;
    }
    EXPECT_EQ(VirtualMemoryService::ParseUInt32("1.5").Error, "Input string was not in a correct format.");
    EXPECT_EQ(VirtualMemoryService::ParseUInt32("4294967296").Error,
              "Value was either too large or too small for a UInt32.");
}

TEST(VirtualMemoryPathTest, ThePageFileLiesOnTheSystemDrive) {
    struct Case {
        std::optional<std::string> SystemDrive;
        const char* SystemDirectory;
        const char* Expected;
    };
    for (const Case& c : {Case{"C:", "D:\\Windows\\system32", "C:\\pagefile.sys"},
                          Case{"E:\\", "D:\\Windows\\system32", "E:\\pagefile.sys"},
                          Case{std::nullopt, "D:\\Windows\\system32", "D:\\pagefile.sys"},
                          Case{std::string(), "d:\\Windows\\system32", "d:\\pagefile.sys"},
                          Case{std::nullopt, "/var/state/System32", "C:\\pagefile.sys"}})
        EXPECT_EQ(VirtualMemoryService::PageFilePathFor(c.SystemDrive, c.SystemDirectory), c.Expected)
            << c.SystemDrive.value_or("<unset>") << " " << c.SystemDirectory;
}

TEST(VirtualMemorySizeTest, SizesAreWholeMegabytesInCNotation) {
    struct Case {
        double Size;
        const char* Text;
    };
    for (const Case& c :
         {Case{24576, "24576"}, Case{24883.199999999997, "24883"}, Case{41472.0, "41472"}, Case{0.5, "0"},
          Case{1.5, "2"}, Case{2.5, "2"}, Case{30000.7, "30001"}, Case{-0.2, "0"}, Case{1e9, "1000000000"}})
        EXPECT_EQ(VirtualMemoryService::SizeText(c.Size), c.Text) << c.Size;
}

TEST_F(VirtualMemoryServiceTest, WritesReplaceEveryEntryWithOneTextValue) {
    Seed(Strings{"D:\\pagefile.sys 100 200", "E:\\pagefile.sys 0 0"});
    _service.SettingVirtualMemory(24576, 40960);
    auto stored = Read();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Kind, RegistryValueKind::String);
    EXPECT_EQ(std::get<std::string>(stored->Data), "C:\\pagefile.sys 24576 40960");
    EXPECT_TRUE(_service.CheckVirtualMemorySetting(24576, 40960));

    _service.SettingVirtualMemory();
    stored = Read();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Kind, RegistryValueKind::String);
    EXPECT_EQ(std::get<std::string>(stored->Data), "C:\\pagefile.sys 0 0");
    EXPECT_FALSE(_service.CheckVirtualMemorySetting(24576, 40960));
    EXPECT_TRUE(_service.CheckVirtualMemorySetting(0, 0));
}

TEST_F(VirtualMemoryServiceTest, FractionalSizesAreWrittenWholeAndReadBackAsSet) {
    Seed(std::string("C:\\pagefile.sys 0 0"));
    // 16.2 GiB of memory: 16588.8 MB times 1.5 and 2.5.
    const double initial = 16.2 * 1024 * 1.5, maximum = 16.2 * 1024 * 2.5;
    _service.SettingVirtualMemory(initial, maximum);
    const auto stored = Read();
    ASSERT_TRUE(stored);
    EXPECT_EQ(std::get<std::string>(stored->Data), "C:\\pagefile.sys 24883 41472");
    EXPECT_TRUE(_service.CheckVirtualMemorySetting(initial, maximum));
}

TEST_F(VirtualMemoryServiceTest, WithoutSystemDriveTheEntryKeepsADrive) {
    Seed(std::string("C:\\pagefile.sys 0 0"));
    vqtest::ScopedEnv unset("systemdrive", std::nullopt);
    _service.SettingVirtualMemory();
    const auto stored = Read();
    ASSERT_TRUE(stored);
    const std::string text = std::get<std::string>(stored->Data);
    EXPECT_EQ(text, "C:\\pagefile.sys 0 0");
    EXPECT_NE(text.rfind("\\pagefile.sys", 0), 0u) << "a rootless path: " << text;
}

TEST_F(VirtualMemoryServiceTest, WithoutSystemDriveThePageFileGoesOnTheSystemDirectorysDrive) {
    Seed(std::string("C:\\pagefile.sys 0 0"));
    vqtest::ScopedEnv unset("systemdrive", std::nullopt);
    velquist::testsupport::RuntimeStandIn::SetWindowsSystemDirectory("D:\\Windows\\system32");
    _service.SettingVirtualMemory(24576, 40960);
    const auto stored = Read();
    ASSERT_TRUE(stored);
    EXPECT_EQ(std::get<std::string>(stored->Data), "D:\\pagefile.sys 24576 40960");
}

TEST_F(VirtualMemoryServiceTest, AMissingKeyIsNotCreated) {
    const std::size_t before = Lines(kNoKey);
    _service.SettingVirtualMemory(24576, 40960);
    _service.SettingVirtualMemory();
    EXPECT_EQ(Lines(kNoKey), before + 2);
    EXPECT_FALSE(RegistryKey::Open(RegistryHive::LocalMachine, RegistryView::Registry64, kKey, false));
}

TEST_F(VirtualMemoryServiceTest, ARefusedWriteIsLoggedAndChangesNothing) {
    Seed(std::string("C:\\pagefile.sys 0 0"));
    // The stand-in's key security: this key refuses writing.
    velquist::testsupport::DenyRegistryWriting(_standIn.Path(), kKey);

    const std::size_t before = Lines(kWriteFailure);
    _service.SettingVirtualMemory(24576, 40960);
    EXPECT_EQ(Lines(kWriteFailure), before + 1);
    const auto stored = Read();
    ASSERT_TRUE(stored);
    EXPECT_EQ(std::get<std::string>(stored->Data), "C:\\pagefile.sys 0 0");
}

constexpr std::uint64_t GiB = 1024ull * 1024 * 1024;

TEST(VirtualMemorySizeTest, RecommendedSizesFollowTheInstalledMemory) {
    struct Case {
        const char* Name;
        std::vector<std::uint64_t> Capacities;
        double Gigabytes;
        double Initial;
        double Maximum;
    };
    const std::uint64_t quarter = GiB / 4;
    const Case cases[] = {
        {"8+8", {8 * GiB, 8 * GiB}, 16, 24576, 40960},
        {"8", {8 * GiB}, 8, 12288, 20480},
        {"32", {16 * GiB, 16 * GiB}, 32, 32768, 32768},
        {"64", {32 * GiB, 16 * GiB, 16 * GiB}, 64, 65536, 65536},
        // Rounded to 32.0 before the comparison.
        {"31.96", {static_cast<std::uint64_t>(31.96 * static_cast<double>(GiB))}, 32, 32768, 32768},
        {"none", {}, 0, 0, 0},
        {"a module without capacity", {0, 8 * GiB}, 8, 12288, 20480},
        // 16.25 rounds to 16.2 (halves to the even digit): 16588.8 MB.
        {"16.25", {16 * GiB, quarter}, 16.2, 16.2 * 1024 * 1.5, 16.2 * 1024 * 2.5},
        // 16.35 GiB cut to whole bytes lies just below the half: 16.3.
        {"16.35",
         {static_cast<std::uint64_t>(16.35 * static_cast<double>(GiB))},
         16.3,
         16.3 * 1024 * 1.5,
         16.3 * 1024 * 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto modules = Modules(c.Capacities);
        EXPECT_DOUBLE_EQ(VirtualMemoryService::InstalledMemoryGigabytes(modules), c.Gigabytes);
        const auto [initial, maximum] = VirtualMemoryService::RecommendedSizes(modules);
        EXPECT_DOUBLE_EQ(initial, c.Initial);
        EXPECT_DOUBLE_EQ(maximum, c.Maximum);
    }
}

} // namespace
