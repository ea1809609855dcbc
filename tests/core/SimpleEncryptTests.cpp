#include <gtest/gtest.h>

#include <velquist/platform/Errors.h>

#include "velquist/core/Utils/SimpleEncrypt.h"
#include "velquist/core/Utils/TextEncoding.h"

using velquist::utils::SimpleEncrypt;
namespace text = velquist::utils::text;

namespace {

// The values were scrambled outside this code base: exclusive or with the key
// per UTF-16 unit, UTF-8, base64, and "/" written as "_".
constexpr const char* ScrambledAccessKey = "EDwMMx02Bi8eMws8YzwNKBwnCTc=";
constexpr const char* ScrambledSecretKey = "Jj0kHiYhAB0_MQA_HVYeXhwzADwTVjc5KSUjGxcgEDEQOhU+ETIQMA==";

} // namespace

TEST(SimpleEncryptTests, UnscramblesStoredCredentials) {
    EXPECT_EQ(SimpleEncrypt::DecryptFromBase64(ScrambledAccessKey, u"QwErTyUi"), u"AKIAIOSFODNN7EXAMPLE");
    // This one holds "_" in place of "/".
    EXPECT_EQ(SimpleEncrypt::DecryptFromBase64(ScrambledSecretKey, u"QwErTyUi"),
              u"wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY");
}

TEST(SimpleEncryptTests, WrongKeyGivesOtherText) {
    EXPECT_NE(SimpleEncrypt::DecryptFromBase64(ScrambledAccessKey, u"QwErTyUj"), u"AKIAIOSFODNN7EXAMPLE");
}

TEST(SimpleEncryptTests, EncryptDecryptCombinesUtf16UnitsWithRepeatingKey) {
    const std::u16string text = u"A\U0001F600z"; // A, a surrogate pair, z
    const auto result = SimpleEncrypt::EncryptDecrypt(std::u16string_view(text), std::u16string_view(u"ab"));
    ASSERT_TRUE(result.has_value());
    const std::u16string expected{static_cast<char16_t>(u'A' ^ u'a'), static_cast<char16_t>(0xD83D ^ u'b'),
                                  static_cast<char16_t>(0xDE00 ^ u'a'), static_cast<char16_t>(u'z' ^ u'b')};
    EXPECT_EQ(*result, expected);
    // Its own inverse.
    EXPECT_EQ(SimpleEncrypt::EncryptDecrypt(std::u16string_view(*result), std::u16string_view(u"ab")), text);
}

TEST(SimpleEncryptTests, EncryptDecryptEdgeCases) {
    EXPECT_FALSE(SimpleEncrypt::EncryptDecrypt(std::nullopt, std::u16string_view(u"key")).has_value());
    EXPECT_EQ(SimpleEncrypt::EncryptDecrypt(std::u16string_view(u""), std::u16string_view(u"key")), u"");
    EXPECT_EQ(SimpleEncrypt::EncryptDecrypt(std::u16string_view(u"plain"), std::nullopt), u"plain");
    EXPECT_EQ(SimpleEncrypt::EncryptDecrypt(std::u16string_view(u"plain"), std::u16string_view(u"")), u"plain");
}

TEST(SimpleEncryptTests, InvalidBase64Fails) {
    for (const char* bad : {"abc", "ab$=", "a===", "====", "QQ==QQ=="}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(SimpleEncrypt::DecryptFromBase64(bad, u"QwErTyUi"), velquist::platform::ArgumentError);
    }
}

TEST(SimpleEncryptTests, Base64IgnoresWhiteSpaceAndAcceptsEmpty) {
    EXPECT_EQ(SimpleEncrypt::DecryptFromBase64(" EDwMMx02\nBi8eMws8YzwNKBwnCTc= ", u"QwErTyUi"),
              u"AKIAIOSFODNN7EXAMPLE");
    EXPECT_EQ(SimpleEncrypt::DecryptFromBase64("", u"QwErTyUi"), u"");
}

TEST(TextEncodingTests, Utf8AndUtf16RoundTripAndReplacement) {
    EXPECT_EQ(text::Utf8ToUtf16("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"), u"a\u00E9\u4E2D\U0001F600");
    EXPECT_EQ(text::Utf16ToUtf8(u"a\u00E9\u4E2D\U0001F600"), "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
    EXPECT_EQ(text::Utf8ToUtf16("\xFF"
                                "a\xE4\xB8"),
              u"\uFFFDa\uFFFD");
    EXPECT_EQ(text::Utf16ToUtf8(std::u16string{u'a', static_cast<char16_t>(0xD800)}), "a\xEF\xBF\xBD");
}

TEST(TextEncodingTests, IsBlank) {
    EXPECT_TRUE(text::IsBlank(""));
    EXPECT_TRUE(text::IsBlank(" \t\r\n"));
    EXPECT_TRUE(text::IsBlank("\xC2\xA0\xE3\x80\x80")); // no-break space, ideographic space
    EXPECT_FALSE(text::IsBlank(" x "));
    EXPECT_FALSE(text::IsBlank("\xFF"));
    EXPECT_FALSE(text::IsBlank("\xC0\xA0")); // an overlong space is no space
}
