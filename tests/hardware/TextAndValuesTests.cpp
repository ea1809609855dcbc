#include <gtest/gtest.h>
#include <velquist/platform/Errors.h>

#include "velquist/hardware/IPAddress.h"
#include "velquist/hardware/TextUtil.h"
#include "velquist/hardware/Version.h"

using namespace velquist::hardware;

TEST(TextUtil, ParseUnsignedTable) {
    struct Case {
        const char* text;
        std::uint64_t max;
        std::optional<std::uint64_t> expected;
    } cases[] = {
        {"42", 0xFFFFFFFF, 42},
        {" 42\n", 0xFFFFFFFF, 42},
        {"+42", 0xFFFFFFFF, 42},
        {"-42", 0xFFFFFFFF, {}},
        {"-0", 0xFFFFFFFF, 0},
        {"", 0xFFFFFFFF, {}},
        {"+", 0xFFFFFFFF, {}},
        {"4 2", 0xFFFFFFFF, {}},
        {"4294967295", 0xFFFFFFFF, 4294967295u},
        {"4294967296", 0xFFFFFFFF, {}},
        {"65536", 0xFFFF, {}},
        {"3,400", 0xFFFFFFFF, {}},
        {"1.0", 0xFFFFFFFF, {}},
        {"18446744073709551615", UINT64_MAX, UINT64_MAX},
        {"18446744073709551616", UINT64_MAX, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(text::ParseUnsigned(c.text, c.max), c.expected) << c.text;
}

TEST(TextUtil, ParseDecimalIsLocaleIndependent) {
    EXPECT_EQ(text::ParseDecimal("3400.000"), 3400.0);
    EXPECT_EQ(text::ParseDecimal(" 59.95 "), 59.95);
    EXPECT_EQ(text::ParseDecimal("1,234.5"), 1234.5); // group separator
    EXPECT_EQ(text::ParseDecimal("-3.5"), -3.5);
    EXPECT_EQ(text::ParseDecimal("+2"), 2.0);
    EXPECT_EQ(text::ParseDecimal("1.5,0"), std::nullopt);
    EXPECT_EQ(text::ParseDecimal("abc"), std::nullopt);
    EXPECT_EQ(text::ParseDecimal(""), std::nullopt);
    EXPECT_EQ(text::ParseDecimal("60Hz"), std::nullopt);
}

TEST(TextUtil, SplitRules) {
    EXPECT_EQ(text::SplitOutputLines("a\r\n\r\nb\n\nc"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(text::SplitOutputLines("a\rb\n"), (std::vector<std::string>{"a\rb"}));
    EXPECT_EQ(text::Split("a::b:", ":", true), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(text::Split("a::b:", ":", false), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(text::SplitWords("  a \t b  "), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(text::ReplaceAll("NAME=NAME=x", "NAME="), "x");
    EXPECT_EQ(text::TrimChars("\"12\"", "\""), "12");
    EXPECT_EQ(text::TrimEndChars("8192KK", "K"), "8192");
}

TEST(VersionValue, ParseTable) {
    const std::pair<const char*, const char*> good[] = {
        {"22.04", "22.4"}, {"14.2.1", "14.2.1"}, {"10.0.19045.1", "10.0.19045.1"}, {"0.0", "0.0"}};
    for (auto [text, shown] : good) {
        auto v = Version::TryParse(text);
        ASSERT_TRUE(v.has_value()) << text;
        EXPECT_EQ(v->ToString(), shown);
    }
    for (const char* bad : {"12", "1.2.3.4.5", "1..2", "a.b", "-1.2", "1.2 ", "", "2147483648.0"})
        EXPECT_FALSE(Version::TryParse(bad).has_value()) << bad;
}

TEST(IPAddressValue, ParseAndFormat) {
    EXPECT_EQ(IPAddress::Parse("192.168.1.1").ToString(), "192.168.1.1");
    EXPECT_EQ(IPAddress::Parse("fe80::1%eth0").ToString(), "fe80::1");
    EXPECT_EQ(IPAddress::Parse("2001:db8:0:0:1:0:0:1").ToString(), "2001:db8::1:0:0:1");
    EXPECT_EQ(IPAddress::Parse("::ffff:10.0.0.1").ToString(), "::ffff:a00:1");
    EXPECT_EQ(IPAddress::Parse("::").ToString(), "::");
    EXPECT_EQ(IPAddress::Parse("10.0.0.1").AddressFamily(), IPAddress::Family::IPv4);
    EXPECT_EQ(IPAddress::Parse("::1").AddressFamily(), IPAddress::Family::IPv6);
    for (const char* bad : {"256.1.1.1", "1.2.3", "a.b.c.d", "", "1:2:3:4:5:6:7:8:9", "1::2::3", "link"})
        EXPECT_THROW(IPAddress::Parse(bad), velquist::platform::ArgumentError) << bad;
}
