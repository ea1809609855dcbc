#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include <velquist/platform/Errors.h>

#include "velquist/core/Utils/Extensions.h"

using velquist::utils::Extensions;
using velquist::utils::FormattingCulture;

namespace {

struct HumanCase {
    std::uint64_t bytes;
    int decimals;
    const char* expected;
};

void PrintTo(const HumanCase& c, std::ostream* os) { *os << c.bytes << " bytes, " << c.decimals << " decimals"; }

class BytesToHumanTable : public ::testing::TestWithParam<HumanCase> {};

TEST_P(BytesToHumanTable, FormatsWithUnitAndDecimalPoint) {
    const HumanCase& c = GetParam();
    EXPECT_EQ(Extensions::BytesToHuman(c.bytes, c.decimals, "."), c.expected);
}

constexpr std::uint64_t KB = 1024;
constexpr std::uint64_t MB = KB * 1024;
constexpr std::uint64_t GB = MB * 1024;
constexpr std::uint64_t TB = GB * 1024;

INSTANTIATE_TEST_SUITE_P(
    Cases, BytesToHumanTable,
    ::testing::Values(HumanCase{0, 2, "0.00 B"}, HumanCase{1, 2, "1.00 B"}, HumanCase{1023, 2, "1023.00 B"},
                      HumanCase{1024, 2, "1.00 KB"}, HumanCase{1536, 2, "1.50 KB"},
                      // The unit is chosen before rounding.
                      HumanCase{1048575, 2, "1024.00 KB"}, HumanCase{MB, 2, "1.00 MB"},
                      HumanCase{GB - 1, 2, "1024.00 MB"}, HumanCase{5 * GB, 2, "5.00 GB"},
                      HumanCase{TB - 1, 0, "1024 GB"}, HumanCase{TB, 2, "1.00 TB"},
                      HumanCase{std::numeric_limits<std::uint64_t>::max(), 2, "16777216.00 TB"},
                      // Halves go to the even neighbour.
                      HumanCase{2560, 0, "2 KB"}, HumanCase{3584, 0, "4 KB"}, HumanCase{1280, 1, "1.2 KB"},
                      HumanCase{1792, 1, "1.8 KB"}, HumanCase{1152, 2, "1.12 KB"}, HumanCase{1408, 2, "1.38 KB"},
                      HumanCase{512, 0, "512 B"},
                      // Quotients just beside a half, where rounding a scaled double would go wrong.
                      HumanCase{12883684224892297265ULL, 5, "11717642.54185 TB"},
                      HumanCase{1016657591, 10, "969.5602331161 MB"}, HumanCase{459442512701ULL, 9, "427.889183817 GB"},
                      // All 15 decimals are written, from the exact value of the quotient.
                      HumanCase{1536, 15, "1.500000000000000 KB"}, HumanCase{1025, 15, "1.000976562500000 KB"},
                      HumanCase{0, 15, "0.000000000000000 B"}, HumanCase{1, 0, "1 B"}));

TEST(BytesToHuman, UsesTheGivenDecimalSeparator) {
    EXPECT_EQ(Extensions::BytesToHuman(1536, 2, ","), "1,50 KB");
    EXPECT_EQ(Extensions::BytesToHuman(5 * GB, 1, "\xD9\xAB"), "5\xD9\xAB"
                                                               "0 GB"); // Arabic decimal separator
    EXPECT_EQ(Extensions::BytesToHuman(2560, 0, ","), "2 KB");
}

TEST(BytesToHuman, FollowsTheFormattingCulture) {
    ASSERT_EQ(FormattingCulture::DecimalSeparator(), ".");
    EXPECT_EQ(Extensions::BytesToHuman(1536), "1.50 KB");
    FormattingCulture::SetDecimalSeparator(",");
    EXPECT_EQ(Extensions::BytesToHuman(1536), "1,50 KB");
    EXPECT_EQ(Extensions::BytesToHuman(3 * MB + MB / 4, 3), "3,250 MB");
    FormattingCulture::SetDecimalSeparator(".");
    EXPECT_EQ(Extensions::BytesToHuman(1536), "1.50 KB");
}

TEST(BytesToHuman, DecimalsOutsideZeroToFifteenAreRejected) {
    for (const int decimals : {-1, 16, -100, 1000}) {
        try {
            Extensions::BytesToHuman(1536, decimals, ".");
            ADD_FAILURE() << "no error for " << decimals;
        } catch (const velquist::platform::ArgumentOutOfRangeError& error) {
            EXPECT_NE(std::string(error.what()).find("digits"), std::string::npos) << error.what();
        }
    }
    EXPECT_NO_THROW(Extensions::BytesToHuman(1536, 0, "."));
    EXPECT_NO_THROW(Extensions::BytesToHuman(1536, 15, "."));
}

TEST(BytesToUnits, DivideWithoutRounding) {
    EXPECT_DOUBLE_EQ(Extensions::BytesToKB(1536), 1.5);
    EXPECT_DOUBLE_EQ(Extensions::BytesToMB(3 * MB + MB / 4), 3.25);
    EXPECT_DOUBLE_EQ(Extensions::BytesToGB(5 * GB + 1), 5.0 + 1.0 / static_cast<double>(GB));
    EXPECT_DOUBLE_EQ(Extensions::BytesToGB(0), 0.0);
    EXPECT_DOUBLE_EQ(Extensions::BytesToKB(1), 1.0 / 1024.0);
    EXPECT_DOUBLE_EQ(Extensions::BytesPerTB, 1099511627776.0);
}

} // namespace
