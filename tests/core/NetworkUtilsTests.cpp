#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "velquist/core/Services/DeploymentSettings.h"
#include "velquist/core/Utils/NetworkUtils.h"
#include <algorithm>

using velquist::models::NetworkEnum;
using velquist::utils::NetworkUtils;
using velquist::utils::S3Presign;
using velquist::utils::StorageSettings;
using namespace std::chrono;

namespace {

StorageSettings Settings(std::string cdn = "https://cdn.example.invalid") {
    return StorageSettings{std::move(cdn), "storage.example.invalid", "EDwMMx02Bi8eMws8YzwNKBwnCTc=",
                           "Jj0kHiYhAB0_MQA_HVYeXhwzADwTVjc5KSUjGxcgEDEQOhU+ETIQMA==", "QwErTyUi"};
}

const S3Presign::Clock Clock = [] { return system_clock::time_point(sys_days(year{2024} / 3 / 9) + hours{8}); };

} // namespace

TEST(NetworkUtilsTests, BucketNames) {
    EXPECT_EQ(NetworkUtils::MainBucket, "rezudeziradoz");
    EXPECT_EQ(NetworkUtils::SouthEastBucket, "zadoziruvorid2");
}

TEST(NetworkUtilsTests, QiniuDomainOnlyForTheMainBucketInAnyCase) {
    EXPECT_EQ(NetworkUtils::GetQiniuDomain(Settings(), "rezudeziradoz"), "https://cdn.example.invalid");
    EXPECT_EQ(NetworkUtils::GetQiniuDomain(Settings(), "REZUDEZIRADOZ"), "https://cdn.example.invalid");
    EXPECT_EQ(NetworkUtils::GetQiniuDomain(Settings(), "zadoziruvorid2"), "");
    EXPECT_EQ(NetworkUtils::GetQiniuDomain(Settings(), ""), "");
}

TEST(NetworkUtilsTests, RegionTable) {
    const std::string key = "DirectX_Repair(Enhanced_Edition).zip";
    const std::string escaped = "DirectX_Repair%28Enhanced_Edition%29.zip";
    const std::string usEast =
        NetworkUtils::GetDownloadUrl(Settings(), NetworkEnum::USEast, NetworkUtils::MainBucket, key, Clock);
    const std::string southEast =
        NetworkUtils::GetDownloadUrl(Settings(), NetworkEnum::SouthEast, NetworkUtils::SouthEastBucket, key, Clock);

    EXPECT_EQ(NetworkUtils::GetDownloadUrl(Settings(), NetworkEnum::China, NetworkUtils::MainBucket, key, Clock),
              "https://cdn.example.invalid/" + escaped);

    EXPECT_EQ(usEast.rfind("https://rezudeziradoz.s3.us-east-1.storage.example.invalid/" + escaped +
                               "?X-Amz-Algorithm=AWS4-HMAC-SHA256"
                               "&X-Amz-Credential=AKIAIOSFODNN7EXAMPLE%2F20240309%2Fus-east-1%2Fs3%2Faws4_request"
                               "&X-Amz-Date=20240309T080000Z&X-Amz-Expires=604800&X-Amz-SignedHeaders=host"
                               "&X-Amz-Signature=",
                           0),
              0u)
        << usEast;
    EXPECT_EQ(
        southEast.rfind("https://zadoziruvorid2.s3.ap-southeast-1.storage.example.invalid/" + escaped +
                            "?X-Amz-Algorithm=AWS4-HMAC-SHA256"
                            "&X-Amz-Credential=AKIAIOSFODNN7EXAMPLE%2F20240309%2Fap-southeast-1%2Fs3%2Faws4_request",
                        0),
        0u)
        << southEast;

    // The region URLs are the full form's URL with the unscrambled keys.
    EXPECT_EQ(usEast, S3Presign::GenerateGetPresignedUrl(
                          "storage.example.invalid", "AKIAIOSFODNN7EXAMPLE", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY",
                          "us-east-1", "rezudeziradoz", key, 604800, std::nullopt, std::nullopt, false, Clock));

    for (const int other : {3, -1, 100}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(NetworkUtils::GetDownloadUrl(Settings(), static_cast<NetworkEnum>(other), NetworkUtils::MainBucket,
                                               key, Clock),
                  "");
    }
}

TEST(NetworkUtilsTests, ChinaUrlEdgeCases) {
    struct Case {
        std::string cdn;
        std::string bucket;
        std::string key;
        std::string expected;
    };
    const Case cases[] = {
        {"https://cdn.example.invalid", "zadoziruvorid2", "a.zip", ""},
        {"https://cdn.example.invalid///", "rezudeziradoz", "a.zip", "https://cdn.example.invalid/a.zip"},
        {"https://cdn.example.invalid/", "rezudeziradoz", "Driver/x (1).zip",
         "https://cdn.example.invalid/Driver/x%20%281%29.zip"},
        {"https://cdn.example.invalid", "rezudeziradoz", "/lead.zip", "https://cdn.example.invalid//lead.zip"},
        {"", "rezudeziradoz", "a.zip", ""},
        {"   ", "rezudeziradoz", "a.zip", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cdn + " " + c.bucket + " " + c.key);
        EXPECT_EQ(NetworkUtils::GetDownloadUrl(Settings(c.cdn), NetworkEnum::China, c.bucket, c.key, Clock),
                  c.expected);
    }
}

TEST(NetworkUtilsTests, DriverKeysKeepTheirSlashInEveryRegion) {
    for (const auto network : {NetworkEnum::USEast, NetworkEnum::SouthEast}) {
        const std::string url =
            NetworkUtils::GetDownloadUrl(Settings(), network, NetworkUtils::MainBucket, "Driver/AX88179.zip", Clock);
        EXPECT_NE(url.find(".storage.example.invalid/Driver/AX88179.zip?"), std::string::npos) << url;
    }
}

TEST(NetworkUtilsTests, InvalidScrambledSettingFails) {
    StorageSettings broken = Settings();
    broken.ScrambledSecretAccessKey = "not base64!";
    EXPECT_THROW(NetworkUtils::GetDownloadUrl(broken, NetworkEnum::USEast, NetworkUtils::MainBucket, "a", Clock),
                 std::exception);
}

TEST(NetworkUtilsTests, StorageSettingsComeFromTheDeploymentSettings) {
    const velquist::services::DeploymentSettings deployment;
    const StorageSettings settings = StorageSettings::From(deployment);
    EXPECT_EQ(settings.CdnBaseUrl, deployment.CdnBaseUrl());
    EXPECT_EQ(settings.StorageEndpointDomain, deployment.StorageEndpointDomain());
    EXPECT_EQ(settings.ScrambledAccessKeyId, deployment.StorageAccessKeyId());
    EXPECT_EQ(settings.ScrambledSecretAccessKey, deployment.StorageSecretAccessKey());
    EXPECT_EQ(settings.ScrambleKey, deployment.StorageKeyString());
    // The shipped placeholders make URLs of every region.
    for (const auto network : {NetworkEnum::China, NetworkEnum::USEast, NetworkEnum::SouthEast}) {
        EXPECT_EQ(NetworkUtils::GetDownloadUrl(settings, network, NetworkUtils::MainBucket, "a.zip", Clock)
                      .rfind("https://", 0),
                  0u);
    }
}

// The stored credentials write "/" of their base64 text as "_" (both the
// example secret key and this access key id hold one); they sign exactly like
// the standard form and like the plain key pair.
TEST(NetworkUtilsTests, StoredCredentialsWithUnderscoreSignLikeTheirSlashForm) {
    namespace fs = std::filesystem;
    const std::string storedId = "EDwMMx0_Zj0QNH02YzAWOxlGAz8=";
    const std::string storedSecret = "Jj0kHiYhAB0_MQA_HVYeXhwzADwTVjc5KSUjGxcgEDEQOhU+ETIQMA==";
    const fs::path file = fs::temp_directory_path() / ("velquist-storage-" + std::to_string(::getpid()) + ".json");
    std::ofstream(file) << nlohmann::json{
        {"storageEndpointDomain", "storage.test"},
        {"storageAccessKeyId", storedId},
        {"storageSecretAccessKey", storedSecret},
        {"storageKeyString",
         "QwErTyUi"}}.dump();
    const auto deployment = velquist::services::DeploymentSettings::Load(file);
    fs::remove(file);
    ASSERT_EQ(deployment.StorageAccessKeyId(), storedId);
    ASSERT_EQ(deployment.StorageSecretAccessKey(), storedSecret);

    StorageSettings slashForm = StorageSettings::From(deployment);
    std::replace(slashForm.ScrambledAccessKeyId.begin(), slashForm.ScrambledAccessKeyId.end(), '_', '/');
    std::replace(slashForm.ScrambledSecretAccessKey.begin(), slashForm.ScrambledSecretAccessKey.end(), '_', '/');
    ASSERT_NE(slashForm.ScrambledAccessKeyId, storedId);
    ASSERT_NE(slashForm.ScrambledSecretAccessKey, storedSecret);

    for (const auto network : {NetworkEnum::USEast, NetworkEnum::SouthEast}) {
        const auto region = network == NetworkEnum::USEast ? S3Presign::USEastRegion : S3Presign::SouthEastRegion;
        const std::string url = NetworkUtils::GetDownloadUrl(StorageSettings::From(deployment), network,
                                                             NetworkUtils::MainBucket, "Driver/AX88179.zip", Clock);
        EXPECT_EQ(url, NetworkUtils::GetDownloadUrl(slashForm, network, NetworkUtils::MainBucket, "Driver/AX88179.zip",
                                                    Clock));
        const std::string plainId = "AKIAIF3TAC8D7ICRH1FM";
        EXPECT_EQ(url, S3Presign::GenerateGetPresignedUrl(
                           "storage.test", plainId, "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", region,
                           NetworkUtils::MainBucket, "Driver/AX88179.zip", NetworkUtils::DownloadUrlExpiresSeconds,
                           std::nullopt, std::nullopt, false, Clock));
        EXPECT_NE(url.find("X-Amz-Credential=" + plainId + "%2F20240309%2F"), std::string::npos) << url;
    }
}
