#include <algorithm>
#include <cstdint>
#include <regex>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <velquist/platform/Errors.h>

#include "velquist/core/Utils/GlobalData.h"

using velquist::utils::CpuRating;
using velquist::utils::GlobalData;

namespace {

std::string Upper(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

const CpuRating* Row(const std::string& name) {
    for (const CpuRating& row : GlobalData::CPURoot())
        if (row.Name == name) return &row;
    return nullptr;
}

TEST(CpuRatingTable, HasEveryRowInItsOrder) {
    const auto& rows = GlobalData::CPURoot();
    ASSERT_EQ(rows.size(), 4085u);
    EXPECT_EQ(rows.front().Name, "AArch64 rev 2 (aarch64)");
    EXPECT_EQ(rows.front().Rating, 2267);
    EXPECT_EQ(rows.back().Name, "天玑900");
    EXPECT_EQ(rows.back().Rating, 5158);
    // Upper-cased ordinal order (UTF-8 bytes order code points like UTF-16 here:
    // every name below U+D800 except the last, which sorts last either way).
    for (std::size_t i = 1; i < rows.size(); ++i)
        ASSERT_LT(Upper(rows[i - 1].Name), Upper(rows[i].Name)) << "at row " << i;
}

TEST(CpuRatingTable, FiguresOfTheData) {
    const auto& rows = GlobalData::CPURoot();
    const auto [lo, hi] =
        std::minmax_element(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.Rating < b.Rating; });
    EXPECT_EQ(lo->Name, "Intel Pentium 4 1300MHz");
    EXPECT_EQ(lo->Rating, 77);
    EXPECT_EQ(hi->Name, "AMD EPYC 9654");
    EXPECT_EQ(hi->Rating, 124119);
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const auto& r) { return r.Rating > 16000; }), 507);
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const auto& r) { return r.Rating == 16000; }), 0);
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const auto& r) { return r.Name.rfind("Intel", 0) == 0; }),
              2270);
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const auto& r) { return r.Name.rfind("AMD", 0) == 0; }), 1178);
}

TEST(CpuRatingTable, KeepsTrailingBlanksOfNames) {
    for (const char* name : {"AMD A6-7000 ", "AMD E1-6050J APU ", "AMD GX-212JC SOC "})
        EXPECT_NE(Row(name), nullptr) << '"' << name << '"';
    EXPECT_EQ(Row("AMD A6-7000"), nullptr);
}

TEST(CpuRatingTable, FixedRows) {
    const std::pair<const char*, std::int32_t> fixed[] = {
        {"Intel Core i5-11400H @ 2.70GHz", 15941},
        {"Intel Core i5-11500H @ 2.90GHz", 16052},
        {"AMD Ryzen 5 5600U", 15407},
        {"Intel Core i5-12400", 19545},
        {"Intel Core i5-12400F", 19748},
        {"Intel Core i7-10700 @ 2.90GHz", 16734},
        {"Intel Core i9-13900K", 60027},
        {"AMD Ryzen 7 5800X", 28080},
        {"Apple M1 8 Core 3200 MHz", 14244},
        {"Virtual @ 3.14GHz", 3703},
        {"Intel N200", 3742},
        {"Microsoft ARM SQ1 @ 3.0 GHz", 5100},
    };
    for (const auto& [name, rating] : fixed) {
        const CpuRating* row = Row(name);
        ASSERT_NE(row, nullptr) << name;
        EXPECT_EQ(row->Rating, rating) << name;
    }
}

// The hand-written matcher against the pattern itself, on every row's name.
TEST(CpuRatingTable, TokensAgreeWithThePattern) {
    const std::regex pattern("[F,H,Q,P,E,K,U,S,T,P,M,R,W,X,A,L,e,+,0-9,i-]{3,10}");
    for (const CpuRating& row : GlobalData::CPURoot()) {
        std::smatch m;
        const std::string expected = std::regex_search(row.Name, m, pattern) ? m.str() : std::string();
        ASSERT_EQ(row.Token, expected) << row.Name;
        ASSERT_EQ(GlobalData::CpuNameToken(row.Name), expected) << row.Name;
    }
}

TEST(CpuRatingTable, TokenGroups) {
    const auto& rows = GlobalData::CPURoot();
    auto count = [&](const std::string& token) {
        return std::count_if(rows.begin(), rows.end(), [&](const auto& r) { return r.Token == token; });
    };
    EXPECT_EQ(count(""), 163);
    EXPECT_EQ(count("ARM"), 74);
    EXPECT_EQ(count("200"), 3);
    EXPECT_EQ(count("1300MH"), 3);
    EXPECT_EQ(Row("AArch64 rev 2 (aarch64)")->Token, "");
}

struct TokenCase {
    const char* name;
    const char* token;
};

class CpuNameTokenTable : public ::testing::TestWithParam<TokenCase> {};

TEST_P(CpuNameTokenTable, FirstRunOfThreeToTen) {
    EXPECT_EQ(GlobalData::CpuNameToken(GetParam().name), GetParam().token);
}

INSTANTIATE_TEST_SUITE_P(Cases, CpuNameTokenTable,
                         ::testing::Values(TokenCase{"AMD Ryzen 7 5800X 8-Core Processor", "5800X"},
                                           TokenCase{"12th Gen Intel(R) Core(TM) i5-12400F", "i5-12400F"},
                                           TokenCase{"Intel(R) Core(TM) i7-10700 CPU @ 2.90GHz", "i7-10700"},
                                           TokenCase{"Intel(R) Pentium(R) 4 CPU 1300MHz", "1300MH"},
                                           TokenCase{"Virtual CPU", ""}, TokenCase{"Apple M1", ""}, TokenCase{"", ""},
                                           // lower-case letters other than e and i end a run
                                           TokenCase{"I7-10700k", "7-10700"},
                                           // longer runs are cut at ten characters
                                           TokenCase{"x 123456789012345", "1234567890"},
                                           // a run of two does not count, the next run of three does
                                           TokenCase{"12 ab 345", "345"}, TokenCase{"A,B,C", ""},
                                           TokenCase{"A,E,C", "A,E,"}, TokenCase{"zz,,,zz", ",,,"}));

struct LookupCase {
    const char* name;
    std::int32_t rating;
};

class CpuRatingLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(CpuRatingLookup, LastRowWithTheSameTokenWins) {
    EXPECT_EQ(GlobalData::FindMultithreadRating(GetParam().name), GetParam().rating);
}

INSTANTIATE_TEST_SUITE_P(Examples, CpuRatingLookup,
                         ::testing::Values(LookupCase{"AMD Ryzen 7 5800X 8-Core Processor", 28080},
                                           LookupCase{"12th Gen Intel(R) Core(TM) i5-12400F", 19748},
                                           LookupCase{"Intel(R) Core(TM) i7-10700 CPU @ 2.90GHz", 16734},
                                           LookupCase{"13th Gen Intel(R) Core(TM) i9-13900K", 60027},
                                           LookupCase{"AMD Ryzen 5 5600U with Radeon Graphics", 15407},
                                           LookupCase{"AMD Athlon 200GE with Radeon Vega Graphics", 3742},
                                           LookupCase{"Intel(R) Pentium(R) 4 CPU 1300MHz", 197},
                                           LookupCase{"Virtual CPU", 3703}, LookupCase{"Apple M1", 3703},
                                           LookupCase{"ARM something", 5100}));

TEST(CpuRatingLookup, NoSharedTokenGivesNothing) {
    EXPECT_EQ(GlobalData::FindMultithreadRating("Q9Q9Q9Q9Q9"), std::nullopt);
}

TEST(CpuRatingParse, RejectsBadLinesAndDuplicates) {
    EXPECT_THROW(GlobalData::ParseTable("A\t1\nB 2\n"), velquist::platform::ArgumentError);
    EXPECT_THROW(GlobalData::ParseTable("A\t1x\n"), velquist::platform::ArgumentError);
    EXPECT_THROW(GlobalData::ParseTable("A\t\n"), velquist::platform::ArgumentError);
    EXPECT_THROW(GlobalData::ParseTable("A\t99999999999\n"), velquist::platform::ArgumentError);
    EXPECT_THROW(GlobalData::ParseTable("A\t1\nA\t2\n"), velquist::platform::InvalidOperationError);
    const auto rows = GlobalData::ParseTable("b \t5\nA\t1\n");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Name, "b ");
    EXPECT_EQ(rows[1].Rating, 1);
}

} // namespace
