#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <velquist/platform/Errors.h>

#include "velquist/core/Utils/S3Presign.h"

using velquist::utils::S3Presign;
using velquist::utils::StorageSettings;
using namespace std::chrono;

namespace {

sys_seconds At(int y, unsigned mo, unsigned d, int h, int mi, int s) {
    return sys_days(year{y} / month{mo} / day{d}) + hours{h} + minutes{mi} + seconds{s};
}

S3Presign::Clock FixedClock(system_clock::time_point when) {
    return [when] { return when; };
}

constexpr const char* ExampleAccessKey = "AKIAIOSFODNN7EXAMPLE";
constexpr const char* ExampleSecretKey = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";

std::string Query(const std::string& url, const std::string& name) {
    const auto at = url.find(name + "=");
    if (at == std::string::npos) return "<absent>";
    const auto start = at + name.size() + 1;
    const auto end = url.find('&', start);
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

StorageSettings Settings() {
    // The example key pair, scrambled with the key "QwErTyUi".
    return StorageSettings{"https://cdn.example.invalid", "storage.example.invalid", "EDwMMx02Bi8eMws8YzwNKBwnCTc=",
                           "Jj0kHiYhAB0_MQA_HVYeXhwzADwTVjc5KSUjGxcgEDEQOhU+ETIQMA==", "QwErTyUi"};
}

} // namespace

// The published example of query-string authentication.
TEST(S3PresignTests, PublishedExampleSignature) {
    const std::string url = S3Presign::GenerateGetPresignedUrl(
        "amazonaws.com", ExampleAccessKey, ExampleSecretKey, "us-east-1", "examplebucket", "test.txt", 86400,
        std::nullopt, std::string("examplebucket.s3.amazonaws.com"), false, FixedClock(At(2013, 5, 24, 0, 0, 0)));
    EXPECT_EQ(url, "https://examplebucket.s3.amazonaws.com/test.txt"
                   "?X-Amz-Algorithm=AWS4-HMAC-SHA256"
                   "&X-Amz-Credential=AKIAIOSFODNN7EXAMPLE%2F20130524%2Fus-east-1%2Fs3%2Faws4_request"
                   "&X-Amz-Date=20130524T000000Z&X-Amz-Expires=86400&X-Amz-SignedHeaders=host"
                   "&X-Amz-Signature=aeeed9bbccd4d02ee5c0109b86d86835f995330da4c265957d157751f604d404");
}

TEST(S3PresignTests, ShortFormUnscramblesTheStoredKeys) {
    const std::string url = S3Presign::GenerateGetPresignedUrl(
        Settings(), "us-east-1", "examplebucket", "test.txt", 86400, std::nullopt,
        std::string("examplebucket.s3.amazonaws.com"), false, FixedClock(At(2013, 5, 24, 0, 0, 0)));
    EXPECT_EQ(Query(url, "X-Amz-Signature"), "aeeed9bbccd4d02ee5c0109b86d86835f995330da4c265957d157751f604d404");
}

TEST(S3PresignTests, DefaultHostIsTheRegionalEndpoint) {
    const auto clock = FixedClock(At(2013, 5, 24, 0, 0, 0));
    const std::string virtualHosted = S3Presign::GenerateGetPresignedUrl(
        "amazonaws.com", ExampleAccessKey, ExampleSecretKey, "us-east-1", "examplebucket", "test.txt", 86400,
        std::nullopt, std::nullopt, false, clock);
    EXPECT_EQ(virtualHosted.rfind("https://examplebucket.s3.us-east-1.amazonaws.com/test.txt?", 0), 0u);
    // Another host is signed, so the signature differs from the published one.
    EXPECT_NE(Query(virtualHosted, "X-Amz-Signature"),
              "aeeed9bbccd4d02ee5c0109b86d86835f995330da4c265957d157751f604d404");
    EXPECT_EQ(Query(virtualHosted, "X-Amz-Signature").size(), 64u);

    const std::string pathStyle =
        S3Presign::GenerateGetPresignedUrl("amazonaws.com", ExampleAccessKey, ExampleSecretKey, "us-east-1",
                                           "example bucket", "a/b.txt", 86400, std::nullopt, std::nullopt, true, clock);
    EXPECT_EQ(pathStyle.rfind("https://s3.us-east-1.amazonaws.com/example%20bucket/a/b.txt?", 0), 0u);
}

TEST(S3PresignTests, SecurityTokenIsSignedAndPlacedBeforeSignedHeaders) {
    const auto clock = FixedClock(At(2013, 5, 24, 0, 0, 0));
    const auto make = [&](std::optional<std::string> token) {
        return S3Presign::GenerateGetPresignedUrl("amazonaws.com", ExampleAccessKey, ExampleSecretKey, "us-east-1",
                                                  "examplebucket", "test.txt", 86400, token, std::nullopt, false,
                                                  clock);
    };
    const std::string without = make(std::nullopt);
    const std::string empty = make(std::string());
    const std::string with = make(std::string("tok/en+="));
    EXPECT_EQ(without, empty);
    EXPECT_EQ(without.find("X-Amz-Security-Token"), std::string::npos);
    EXPECT_NE(with.find("&X-Amz-Expires=86400&X-Amz-Security-Token=tok%2Fen%2B%3D&X-Amz-SignedHeaders=host&"),
              std::string::npos);
    EXPECT_NE(Query(with, "X-Amz-Signature"), Query(without, "X-Amz-Signature"));
}

TEST(S3PresignTests, ExpiryBounds) {
    const auto clock = FixedClock(At(2024, 1, 2, 3, 4, 5));
    const auto make = [&](std::int64_t expires) {
        return S3Presign::GenerateGetPresignedUrl("example.invalid", "AK", "SK", "us-east-1", "b", "k", expires,
                                                  std::nullopt, std::nullopt, false, clock);
    };
    struct Case {
        std::int64_t seconds;
        bool ok;
    };
    for (const Case c : {Case{0, false}, Case{-1, false}, Case{1, true}, Case{604800, true}, Case{604801, false}}) {
        SCOPED_TRACE(c.seconds);
        if (c.ok) {
            EXPECT_EQ(Query(make(c.seconds), "X-Amz-Expires"), std::to_string(c.seconds));
        } else {
            try {
                make(c.seconds);
                ADD_FAILURE() << "no error";
            } catch (const velquist::platform::ArgumentOutOfRangeError& e) {
                EXPECT_NE(std::string(e.what()).find("SigV4 预签名有效期必须在 1..604800 秒内"), std::string::npos);
                EXPECT_NE(std::string(e.what()).find("expiresSeconds"), std::string::npos);
            }
        }
    }
}

TEST(S3PresignTests, DateAndSignatureFollowTheSecond) {
    const auto make = [](system_clock::time_point when) {
        return S3Presign::GenerateGetPresignedUrl("example.invalid", "AK", "SK", "ap-southeast-1", "b", "k", 60,
                                                  std::nullopt, std::nullopt, false, FixedClock(when));
    };
    const auto base = At(2024, 12, 31, 23, 59, 59);
    const std::string first = make(base);
    EXPECT_EQ(first, make(base + milliseconds(999)));
    const std::string next = make(base + seconds(1));
    EXPECT_EQ(Query(first, "X-Amz-Date"), "20241231T235959Z");
    EXPECT_EQ(Query(next, "X-Amz-Date"), "20250101T000000Z");
    EXPECT_EQ(Query(next, "X-Amz-Credential"), "AK%2F20250101%2Fap-southeast-1%2Fs3%2Faws4_request");
    EXPECT_NE(Query(first, "X-Amz-Signature"), Query(next, "X-Amz-Signature"));
}

TEST(S3PresignTests, EscapingTable) {
    struct Case {
        const char* input;
        const char* uri;
        const char* keyPath;
    };
    const Case cases[] = {
        {"AZaz09-._~", "AZaz09-._~", "AZaz09-._~"},
        {"DirectX_Repair(Enhanced_Edition).zip", "DirectX_Repair%28Enhanced_Edition%29.zip",
         "DirectX_Repair%28Enhanced_Edition%29.zip"},
        {"Driver/a b+c.zip", "Driver%2Fa%20b%2Bc.zip", "Driver/a%20b%2Bc.zip"},
        {"/lead", "%2Flead", "/lead"},
        {"a//b/", "a%2F%2Fb%2F", "a//b/"},
        {"\xE4\xB8\xAD\xC3\xA9", "%E4%B8%AD%C3%A9", "%E4%B8%AD%C3%A9"},
        {"*!'&=?#%", "%2A%21%27%26%3D%3F%23%25", "%2A%21%27%26%3D%3F%23%25"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(S3Presign::UriEncode(c.input), c.uri);
        EXPECT_EQ(S3Presign::EncodeKeyPath(c.input), c.keyPath);
    }
}

TEST(S3PresignTests, HashHelpersMatchKnownVectors) {
    EXPECT_EQ(S3Presign::ToHex(S3Presign::SHA256Hash("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // RFC 4231 test case 2.
    const std::string key = "Jefe";
    EXPECT_EQ(S3Presign::ToHex(S3Presign::HmacSHA256(std::vector<std::uint8_t>(key.begin(), key.end()),
                                                     "what do ya want for nothing?")),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    // The signing key of the published signature example.
    EXPECT_EQ(S3Presign::ToHex(S3Presign::GetSignatureKey("wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY", "20120215",
                                                          "us-east-1", "iam")),
              "f4780e2d9f65fa895f9c67b32ce1baf0b0d8a43505a000a1a9e090d414db404d");
}
