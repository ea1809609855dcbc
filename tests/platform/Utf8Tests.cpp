#include <velquist/platform/Utf8.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace utf8 = velquist::platform::utf8;

namespace {

constexpr char16_t R = 0xFFFD;

struct DecodeCase {
    const char* name;
    std::string bytes;
    std::u16string units; // what the lenient decoding gives
    bool valid;
};

std::vector<DecodeCase> DecodeCases() {
    return {
        {"Empty", "", u"", true},
        {"Ascii", "A/z", u"A/z", true},
        {"TwoBytes", "\xC3\xA9", u"\u00E9", true},
        {"TwoBytesHighest", "\xDF\xBF", u"\u07FF", true},
        {"ThreeBytesLowest", "\xE0\xA0\x80", u"\u0800", true},
        {"ThreeBytes", "\xE4\xB8\xAD", u"\u4E2D", true},
        {"LastBeforeSurrogates", "\xED\x9F\xBF", u"\uD7FF", true},
        {"FirstAfterSurrogates", "\xEE\x80\x80", u"\uE000", true},
        {"ThreeBytesHighest", "\xEF\xBF\xBF", u"\uFFFF", true},
        {"FourBytesLowest", "\xF0\x90\x80\x80", u"\U00010000", true},
        {"FourBytes", "\xF0\x9F\x98\x80", u"\U0001F600", true},
        {"HighestCodePoint", "\xF4\x8F\xBF\xBF", u"\U0010FFFF", true},
        {"Mixed", "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", u"a\u00E9\u4E2D\U0001F600", true},
        // Overlong forms: each byte is an ill-formed part of its own.
        {"OverlongSlashTwoBytes", "\xC0\xAF", {R, R}, false},
        {"OverlongTwoBytesC1", "\xC1\xBF", {R, R}, false},
        {"OverlongSlashThreeBytes", "\xE0\x80\xAF", {R, R, R}, false},
        {"OverlongThreeBytesHighest", "\xE0\x9F\xBF", {R, R, R}, false},
        {"OverlongSlashFourBytes", "\xF0\x80\x80\xAF", {R, R, R, R}, false},
        {"OverlongFourBytesHighest", "\xF0\x8F\xBF\xBF", {R, R, R, R}, false},
        {"OverlongInText",
         "a\xC0\xAF"
         "b",
         {u'a', R, R, u'b'},
         false},
        // Encoded surrogates.
        {"HighSurrogate", "\xED\xA0\x80", {R, R, R}, false},
        {"LowSurrogate", "\xED\xBF\xBF", {R, R, R}, false},
        {"SurrogatePairEncodedSeparately", "\xED\xA0\xBD\xED\xB8\x80", {R, R, R, R, R, R}, false},
        // Beyond U+10FFFF.
        {"JustBeyondTheLast", "\xF4\x90\x80\x80", {R, R, R, R}, false},
        {"LeadF5", "\xF5\x80\x80\x80", {R, R, R, R}, false},
        {"LeadFF", "\xFF", {R}, false},
        // Stray continuation bytes.
        {"LoneContinuation", "\x80", {R}, false},
        {"ContinuationsOnly", "\x80\xBF", {R, R}, false},
        // Truncated sequences: the cut-short start is one ill-formed part.
        {"TruncatedTwoBytesAtEnd", "\xC3", {R}, false},
        {"TruncatedThreeBytesAtEnd", "\xE4\xB8", {R}, false},
        {"TruncatedFourBytesAtEnd", "\xF0\x9F\x98", {R}, false},
        {"TruncatedBeforeAscii",
         "\xE4\xB8"
         "A",
         {R, u'A'},
         false},
        {"TruncatedBeforeTwoBytes", "\xF0\x9F\xC3\xA9", {R, u'\u00E9'}, false},
        {"TwoBytesWithAsciiSecond", "\xC3\x28", {R, u'('}, false},
        {"InvalidBetweenText",
         "\xFF"
         "a\xE4\xB8",
         {R, u'a', R},
         false},
    };
}

class Utf8DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8DecodeTest, DecodesValidatesAndMends) {
    const DecodeCase& c = GetParam();
    EXPECT_EQ(utf8::ToUtf16(c.bytes), c.units);
    EXPECT_EQ(utf8::IsValid(c.bytes), c.valid);
    const auto strict = utf8::TryToUtf16(c.bytes);
    if (c.valid) {
        ASSERT_TRUE(strict);
        EXPECT_EQ(*strict, c.units);
        // Well-formed text comes back unchanged.
        EXPECT_EQ(utf8::Sanitize(c.bytes), c.bytes);
        EXPECT_EQ(utf8::FromUtf16(c.units), c.bytes);
    } else {
        EXPECT_FALSE(strict);
        // Mended text is what the lenient decoding reads, and is well-formed.
        const std::string mended = utf8::Sanitize(c.bytes);
        EXPECT_EQ(mended, utf8::FromUtf16(c.units));
        EXPECT_TRUE(utf8::IsValid(mended));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf8DecodeTest, ::testing::ValuesIn(DecodeCases()),
                         [](const ::testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

TEST(Utf8Next, ReturnsEachCharacterAndMovesPastIllFormedParts) {
    const std::string text = "a\xE4\xB8\xAD\xE4\xB8"
                             "b\xC0\xAF";
    std::vector<std::optional<char32_t>> read;
    std::vector<std::size_t> positions;
    for (std::size_t pos = 0; pos < text.size();) {
        read.push_back(utf8::Next(text, pos));
        positions.push_back(pos);
    }
    const std::vector<std::optional<char32_t>> expected = {U'a', U'\u4E2D',    std::nullopt,
                                                           U'b', std::nullopt, std::nullopt};
    EXPECT_EQ(read, expected);
    EXPECT_EQ(positions, (std::vector<std::size_t>{1, 4, 6, 7, 8, 9}));
}

struct EncodeCase {
    const char* name;
    std::u16string units;
    std::string bytes;
};

class Utf16EncodeTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(Utf16EncodeTest, EncodesAndMendsLoneSurrogates) {
    const EncodeCase& c = GetParam();
    EXPECT_EQ(utf8::FromUtf16(c.units), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf16EncodeTest,
    ::testing::Values(EncodeCase{"Empty", u"", ""},
                      EncodeCase{"OneToThreeBytes", u"a\u00E9\u4E2D\uFFFF", "a\xC3\xA9\xE4\xB8\xAD\xEF\xBF\xBF"},
                      EncodeCase{"SurrogatePair", u"\U0001F600", "\xF0\x9F\x98\x80"},
                      EncodeCase{"HighestCodePoint", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
                      EncodeCase{"LoneHighAtEnd", {u'a', char16_t(0xD800)}, "a\xEF\xBF\xBD"},
                      EncodeCase{"LoneHighBeforeText",
                                 {char16_t(0xD83D), u'a'},
                                 "\xEF\xBF\xBD"
                                 "a"},
                      EncodeCase{"LoneLow", {char16_t(0xDC00)}, "\xEF\xBF\xBD"},
                      EncodeCase{"PairInWrongOrder", {char16_t(0xDE00), char16_t(0xD83D)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
                      EncodeCase{"HighThenPair",
                                 {char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)},
                                 "\xEF\xBF\xBD\xF0\x9F\x98\x80"}),
    [](const ::testing::TestParamInfo<EncodeCase>& info) { return std::string(info.param.name); });

TEST(Utf8Append, WritesScalarValuesAndReplacesTheRest) {
    std::string bytes;
    for (char32_t c : {U'\x41', U'\u07FF', U'\u0800', char32_t(0xD800), char32_t(0xDFFF), U'\U00010000', U'\U0010FFFF',
                       char32_t(0x110000)})
        utf8::Append(bytes, c);
    EXPECT_EQ(bytes, "A\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBD\xEF\xBF\xBD\xF0\x90\x80\x80\xF4\x8F\xBF\xBF\xEF\xBF\xBD");

    std::u16string units;
    for (char32_t c : {U'\x41', U'\uFFFF', char32_t(0xDC00), U'\U00010000', char32_t(0x110000)})
        utf8::AppendUtf16(units, c);
    EXPECT_EQ(units, (std::u16string{u'A', u'\uFFFF', R, char16_t(0xD800), char16_t(0xDC00), R}));
}

#if defined(_WIN32)
TEST(Utf8Wide, WideStringsAreUtf16) {
    EXPECT_EQ(utf8::ToWide("a\xC3\xA9\xF0\x9F\x98\x80"), std::wstring(L"a\u00E9\U0001F600"));
    EXPECT_EQ(utf8::ToWide("\xC0\xAF"), std::wstring({wchar_t(0xFFFD), wchar_t(0xFFFD)}));
    EXPECT_FALSE(utf8::TryToWide("\xC0\xAF"));
    EXPECT_FALSE(utf8::TryToWide("\xED\xA0\x80"));
    EXPECT_EQ(utf8::FromWide(L"a\u00E9\U0001F600"), "a\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(utf8::FromWide(std::wstring{wchar_t(0xD800)}), "\xEF\xBF\xBD");
}
#endif

} // namespace
