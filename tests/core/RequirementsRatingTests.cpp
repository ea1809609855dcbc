#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "velquist/core/Services/RequirementsRating.h"

using namespace velquist::services;

namespace {

constexpr std::uint64_t MiB = 1024ull * 1024;
constexpr std::uint64_t GiB = MiB * 1024;
constexpr auto Meets = RequirementsStatus::MeetsRequirements;
constexpr auto Minimum = RequirementsStatus::MeetsMinimumRequirements;
constexpr auto Fails = RequirementsStatus::DoesNotMeetRequirements;

std::uint64_t GiBTimes(double g) { return static_cast<std::uint64_t>(g * static_cast<double>(GiB)); }

TEST(RequirementsRating, OperatingSystemOnlyEverFails) {
    EXPECT_EQ(RateOperatingSystem(6, Meets), Fails);
    EXPECT_EQ(RateOperatingSystem(9, Minimum), Fails);
    EXPECT_EQ(RateOperatingSystem(10, Meets), Meets);
    EXPECT_EQ(RateOperatingSystem(11, Meets), Meets);
    // A pass leaves what an earlier rule wrote.
    EXPECT_EQ(RateOperatingSystem(10, Fails), Fails);
}

struct MemoryCase {
    std::vector<std::uint64_t> modules;
    RequirementsStatus expected;
};
void PrintTo(const MemoryCase& c, std::ostream* os) {
    std::uint64_t t = 0;
    for (auto m : c.modules) t += m;
    *os << t << " bytes in " << c.modules.size() << " modules";
}
class MemoryRating : public ::testing::TestWithParam<MemoryCase> {};
TEST_P(MemoryRating, SixteenGiBAfterRounding) { EXPECT_EQ(RateMemory(GetParam().modules, Meets), GetParam().expected); }
INSTANTIATE_TEST_SUITE_P(Thresholds, MemoryRating,
                         ::testing::Values(MemoryCase{{8 * GiB, 8 * GiB}, Meets}, MemoryCase{{16 * GiB}, Meets},
                                           MemoryCase{{GiBTimes(15.96)}, Meets}, MemoryCase{{GiBTimes(15.94)}, Fails},
                                           MemoryCase{{16 * GiB - 1}, Meets}, MemoryCase{{GiBTimes(15.75)}, Fails},
                                           MemoryCase{{}, Fails}, MemoryCase{{4 * GiB, 4 * GiB}, Fails},
                                           MemoryCase{{64 * GiB}, Meets}));

TEST(RequirementsRating, MemoryPassLeavesTheEarlierStatus) { EXPECT_EQ(RateMemory({32 * GiB}, Fails), Fails); }

TEST(RequirementsRating, ProcessorThreshold) {
    EXPECT_EQ(RateCpu(16001), Meets);
    EXPECT_EQ(RateCpu(16000), Minimum);
    EXPECT_EQ(RateCpu(77), Minimum);
    EXPECT_EQ(RateCpu(0), Minimum);
    EXPECT_EQ(RateCpu(std::nullopt), Minimum);
}

struct GpuNumberCase {
    const char* name;
    const char* number;
};
class GpuNumber : public ::testing::TestWithParam<GpuNumberCase> {};
TEST_P(GpuNumber, FirstDigits) { EXPECT_EQ(GetGPUNumber(GetParam().name), GetParam().number); }
INSTANTIATE_TEST_SUITE_P(Names, GpuNumber,
                         ::testing::Values(GpuNumberCase{"NVIDIA GeForce RTX 4070", "4070"},
                                           GpuNumberCase{"NVIDIA GeForce GTX 1660 SUPER", "1660"},
                                           GpuNumberCase{"NVIDIA Quadro P2000", "2000"},
                                           GpuNumberCase{"NVIDIA RTX A4000", "4000"},
                                           GpuNumberCase{"NVIDIA GeForce MX450", "450"},
                                           GpuNumberCase{"NVIDIA GeForce RTX 4070 Laptop GPU", "4070"},
                                           GpuNumberCase{"NVIDIA TITAN V", "0"}, GpuNumberCase{"", "0"},
                                           GpuNumberCase{"   ", "0"}));

struct GpuCase {
    const char* label;
    std::vector<GpuFacts> gpus;
    RequirementsStatus expected;
};
void PrintTo(const GpuCase& c, std::ostream* os) { *os << c.label; }
class GpuRating : public ::testing::TestWithParam<GpuCase> {};
TEST_P(GpuRating, Rules) { EXPECT_EQ(RateGpus(GetParam().gpus), GetParam().expected); }
INSTANTIATE_TEST_SUITE_P(
    Cases, GpuRating,
    ::testing::Values(
        GpuCase{"none", {}, Fails}, GpuCase{"no nvidia", {{"AMD Radeon RX 7900", 24 * GiB}}, Fails},
        GpuCase{"1650 with 12 GiB", {{"NVIDIA GeForce GTX 1650", 12 * GiB}}, Fails},
        GpuCase{"1660 with 6 GiB", {{"NVIDIA GeForce GTX 1660", 6 * GiB}}, Minimum},
        GpuCase{"1660 with 12 GiB", {{"NVIDIA GeForce GTX 1660", 12 * GiB}}, Meets},
        GpuCase{"8 GiB", {{"NVIDIA GeForce RTX 3070", 8 * GiB}}, Meets},
        GpuCase{"7.96 GiB", {{"NVIDIA GeForce RTX 3070", GiBTimes(7.96)}}, Meets},
        GpuCase{"7.94 GiB", {{"NVIDIA GeForce RTX 3070", GiBTimes(7.94)}}, Minimum},
        GpuCase{"3.96 GiB", {{"NVIDIA GeForce RTX 3070", GiBTimes(3.96)}}, Minimum},
        GpuCase{"3.94 GiB", {{"NVIDIA GeForce RTX 3070", GiBTimes(3.94)}}, Fails},
        GpuCase{"no digits", {{"NVIDIA TITAN V", 12 * GiB}}, Fails},
        GpuCase{"lower-case vendor", {{"nvidia geforce rtx 4090", 24 * GiB}}, Meets},
        GpuCase{"number beyond 32 bits skips the model test", {{"NVIDIA 99999999999", 8 * GiB}}, Meets},
        GpuCase{"first with 8 GiB decides",
                {{"NVIDIA GeForce RTX 4070", 12 * GiB}, {"NVIDIA GeForce GT 710", 1 * GiB}},
                Meets},
        GpuCase{"6 GiB then a low model",
                {{"NVIDIA GeForce RTX 2060", 6 * GiB}, {"NVIDIA GeForce GT 710", 16 * GiB}},
                Fails},
        GpuCase{"Intel then nvidia", {{"Intel UHD 630", 1 * GiB}, {"NVIDIA GeForce RTX 3060", 12 * GiB}}, Meets},
        GpuCase{"small then minimum", {{"NVIDIA RTX 3050", 2 * GiB}, {"NVIDIA RTX 3060", 6 * GiB}}, Minimum},
        GpuCase{"minimum then small", {{"NVIDIA RTX 3060", 6 * GiB}, {"NVIDIA RTX 3050", 2 * GiB}}, Fails}));

TEST(RequirementsRating, DiskWithoutScanner) {
    EXPECT_EQ(RateDiskWithoutScanner({25 * GiB, 100 * GiB}), Meets);
    EXPECT_EQ(RateDiskWithoutScanner({30 * GiB}), Minimum);
    EXPECT_EQ(RateDiskWithoutScanner({30 * GiB + 1}), Meets);
    EXPECT_EQ(RateDiskWithoutScanner({10 * GiB, 5 * GiB}), Fails);
    EXPECT_EQ(RateDiskWithoutScanner({10 * GiB + 1}), Minimum);
    EXPECT_EQ(RateDiskWithoutScanner({20 * GiB, 1 * GiB}), Minimum);
    EXPECT_EQ(RateDiskWithoutScanner({}), Fails);
}

TEST(RequirementsRating, DiskWithScanner) {
    EXPECT_EQ(RateDiskWithScanner(20479), Minimum);
    EXPECT_EQ(RateDiskWithScanner(20480), Meets);
    EXPECT_EQ(RateDiskWithScanner(0), Minimum);
}

TEST(RequirementsRating, Antivirus) {
    EXPECT_EQ(RateAntivirus({}), Meets);
    EXPECT_EQ(RateAntivirus({"Windows Defender"}), Meets);
    EXPECT_EQ(RateAntivirus({"WINDOWS DEFENDER Antivirus"}), Meets);
    EXPECT_EQ(RateAntivirus({"Windows Defender", "Avast Antivirus"}), Minimum);
    EXPECT_EQ(RateAntivirus({"Avast Antivirus", "Windows Defender"}), Minimum);
    EXPECT_EQ(RateAntivirus({"Microsoft Defender Antivirus"}), Minimum);
}

TEST(RequirementsRating, Battery) {
    EXPECT_EQ(RateBattery({}), Minimum);
    EXPECT_EQ(RateBattery({2}), Meets);
    EXPECT_EQ(RateBattery({3}), Minimum);
    EXPECT_EQ(RateBattery({6}), Minimum);
    EXPECT_EQ(RateBattery({4}), Fails);
    EXPECT_EQ(RateBattery({5}), Fails);
    EXPECT_EQ(RateBattery({4, 2}), Meets);
    EXPECT_EQ(RateBattery({2, 4}), Meets);
    EXPECT_EQ(RateBattery({5, 3}), Fails);
}

TEST(RequirementsRating, RoundToTenthHalvesToEven) {
    EXPECT_DOUBLE_EQ(RoundToTenth(0.25), 0.2);
    EXPECT_DOUBLE_EQ(RoundToTenth(0.75), 0.8);
    EXPECT_DOUBLE_EQ(RoundToTenth(15.96), 16.0);
    EXPECT_DOUBLE_EQ(RoundToTenth(15.94), 15.9);
}

} // namespace
