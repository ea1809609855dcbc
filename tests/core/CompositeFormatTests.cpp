#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "velquist/core/i18n/CompositeFormat.h"

using velquist::i18n::CompositeFormat;
using velquist::i18n::DateTime;
using velquist::i18n::FormatArgument;
using velquist::i18n::NumberFormat;

namespace {

struct Case {
    const char* Format;
    std::vector<FormatArgument> Arguments;
    const char* Expected;
};

TEST(CompositeFormatTest, PlaceholdersBracesAndFormats) {
    const DateTime evening{2024, 3, 7, 21, 5, 9, 42};
    const Case cases[] = {
        {"Signed in: {0}", {std::string("anna@example.invalid")}, "Signed in: anna@example.invalid"},
        {"{1} then {0} then {1}", {std::string("a"), std::string("b")}, "b then a then b"},
        {"Downloading {1:F2}%", {std::string("x"), 12.3456}, "Downloading 12.35%"},
        {"{0:F0}|{0:F1}|{0:f3}", {2.5}, "2|2.5|2.500"},
        {"{0:F2}", {std::int64_t{7}}, "7.00"},
        {"{0:N2}", {1234567.891}, "1,234,567.89"},
        {"{0:N0}", {std::uint64_t{1048576}}, "1,048,576"},
        {"{0:D4}|{1:D2}", {std::int64_t{42}, std::int64_t{-5}}, "0042|-05"},
        {"{0:F2}", {-0.001}, "0.00"},
        {"{0}", {0.5}, "0.5"},
        {"[{0,5}][{0,-5}]", {std::string("ab")}, "[   ab][ab   ]"},
        {"Last refresh: {0:yyyy-MM-dd HH:mm:ss}", {evening}, "Last refresh: 2024-03-07 21:05:09"},
        {"{0:d.M.yy h:mm tt}", {evening}, "7.3.24 9:05 PM"},
        {"{0:HH'h'mm fff}", {evening}, "21h05 042"},
        {"{0}", {evening}, "2024-03-07 21:05:09"},
        {"{{0}} and {{{0}}}", {std::string("v")}, "{0} and {v}"},
        {"a }} b", {}, "a } b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompositeFormat(c.Format, c.Arguments), c.Expected) << c.Format;
    }
}

TEST(CompositeFormatTest, WhatCannotBeFilledStaysAsItStands) {
    const Case cases[] = {
        {"{0} and {1}", {std::string("only")}, "only and {1}"},
        {"{2:F2}%", {}, "{2:F2}%"},
        {"{0}", {std::monostate{}}, "{0}"},
        {"{x} {} {-1} {0,abc}", {std::string("v")}, "{x} {} {-1} {0,abc}"},
        {"open { never closed", {std::string("v")}, "open { never closed"},
        {"lone } brace", {}, "lone } brace"},
        {"{0:Z9}", {3.25}, "3.25"},
        {"{0:F999}", {1.0}, "1"},
        {"{0:F2}", {std::string("text ignores formats")}, "text ignores formats"},
        {"", {}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompositeFormat(c.Format, c.Arguments), c.Expected) << c.Format;
    }
}

TEST(CompositeFormatTest, CultureSeparatorsAreUsed) {
    const NumberFormat german{",", "."};
    const std::vector<FormatArgument> arguments{1234.5};
    EXPECT_EQ(CompositeFormat("{0:F2}", arguments, german), "1234,50");
    EXPECT_EQ(CompositeFormat("{0:N1}", arguments, german), "1.234,5");
    EXPECT_EQ(CompositeFormat("{0}", arguments, german), "1234,5");
}

TEST(CompositeFormatTest, OnePassWithoutArgumentsTurnsDoubledBracesIntoAFormat) {
    const std::string once = CompositeFormat("Downloading {{1:F2}}%", {});
    EXPECT_EQ(once, "Downloading {1:F2}%");
    const std::vector<FormatArgument> progress{std::monostate{}, 57.126};
    EXPECT_EQ(CompositeFormat(once, progress), "Downloading 57.13%");
    EXPECT_EQ(CompositeFormat("Saved to:\n{0}", {}), "Saved to:\n{0}");
    EXPECT_EQ(CompositeFormat("下载中 {{1:F2}}%", {}), "下载中 {1:F2}%");
}

} // namespace
