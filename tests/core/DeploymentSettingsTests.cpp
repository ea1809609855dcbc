#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "velquist/core/Services/DeploymentSettings.h"
#include "TestLog.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using velquist::models::NetworkEnum;
using velquist::services::DeploymentSettings;
using velquist::testing::LoggedLinesWith;
using velquist::testing::TestProgramFolder;

namespace {

const fs::path ShippedFile = fs::path(VELQUIST_TEST_FIXTURES).parent_path().parent_path() / "data" / "deployment.json";

// A complete file with real-looking values (none of them real).
nlohmann::json CustomSettings() {
    return nlohmann::json::parse(R"({
      "apiServers": {"China": "https://api.maker.test", "USEast": "https://us.api.maker.test:8443",
                     "SouthEast": "https://sea.api.maker.test/base"},
      "cdnBaseUrl": "https://cdn.maker.test",
      "updateFeeds": {"China": "https://cdn.maker.test/Velquist/appcast.xml",
                      "USEast": "https://bucket.s3.dualstack.us-east-1.storage.test/Velquist/appcast.xml",
                      "SouthEast": "https://sea.api.maker.test/api/Upload/appcast.xml"},
      "storageEndpointDomain": "storage.test",
      "driverDownloadSite": "https://us.download.vendor.test",
      "vendorSiteRoot": "https://www.vendor.test/",
      "staffEmailSuffix": "@maker.test",
      "storageAccessKeyId": "QUJDREVGR0hJSktMTU5PUFFSU1RV",
      "storageSecretAccessKey": "c2VjcmV0LXNlY3JldC1zZWNyZXQtc2VjcmV0LXNlY3JldC1zZWNyZXQh",
      "storageKeyString": "QwErTyUi",
      "updatePublicKey": "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=",
      "downloadEngineToken": "s3cr3t-T0ken_42",
      "allowedDownloadHosts": ["cdn.maker.test", "us.download.vendor.test"]
    })");
}

class DeploymentSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestProgramFolder();
        static std::atomic<int> counter{0};
        _folder = fs::temp_directory_path() /
                  ("velquist-deploy-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(_folder);
        fs::create_directories(_folder);
        _file = _folder / "deployment.json";
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(_folder, ignored);
    }

    void WriteText(const std::string& text) const { std::ofstream(_file, std::ios::binary) << text; }
    void Write(const nlohmann::json& json) const { WriteText(json.dump(2)); }

    // The lines that this test's file caused.
    std::vector<std::string> Lines() const { return LoggedLinesWith(_folder.string()); }

    fs::path _folder;
    fs::path _file;
};

void ExpectPlaceholders(const DeploymentSettings& settings) {
    const DeploymentSettings placeholders;
    EXPECT_EQ(settings.ApiServerChina(), placeholders.ApiServerChina());
    EXPECT_EQ(settings.ApiServerUSEast(), placeholders.ApiServerUSEast());
    EXPECT_EQ(settings.ApiServerSouthEast(), placeholders.ApiServerSouthEast());
    EXPECT_EQ(settings.CdnBaseUrl(), placeholders.CdnBaseUrl());
    EXPECT_EQ(settings.UpdateFeedUrlChina(), placeholders.UpdateFeedUrlChina());
    EXPECT_EQ(settings.UpdateFeedUrlUSEast(), placeholders.UpdateFeedUrlUSEast());
    EXPECT_EQ(settings.UpdateFeedUrlSouthEast(), placeholders.UpdateFeedUrlSouthEast());
    EXPECT_EQ(settings.StorageEndpointDomain(), placeholders.StorageEndpointDomain());
    EXPECT_EQ(settings.DriverDownloadSite(), placeholders.DriverDownloadSite());
    EXPECT_EQ(settings.VendorSiteRoot(), placeholders.VendorSiteRoot());
    EXPECT_EQ(settings.StaffEmailSuffix(), placeholders.StaffEmailSuffix());
    EXPECT_EQ(settings.StorageAccessKeyId(), placeholders.StorageAccessKeyId());
    EXPECT_EQ(settings.StorageSecretAccessKey(), placeholders.StorageSecretAccessKey());
    EXPECT_EQ(settings.StorageKeyString(), placeholders.StorageKeyString());
    EXPECT_EQ(settings.UpdatePublicKey(), placeholders.UpdatePublicKey());
    EXPECT_EQ(settings.DownloadEngineToken(), placeholders.DownloadEngineToken());
    EXPECT_EQ(settings.AllowedDownloadHosts(), placeholders.AllowedDownloadHosts());
}

TEST(DeploymentPlaceholders, AreOnReservedHostsAndHaveTheRightForms) {
    const DeploymentSettings settings;
    for (const std::string& url :
         {settings.ApiServerChina(), settings.ApiServerUSEast(), settings.ApiServerSouthEast(), settings.CdnBaseUrl(),
          settings.UpdateFeedUrlChina(), settings.UpdateFeedUrlUSEast(), settings.UpdateFeedUrlSouthEast(),
          settings.DriverDownloadSite(), settings.VendorSiteRoot()}) {
        EXPECT_TRUE(url.starts_with("https://")) << url;
        const std::string host = url.substr(8, url.find('/', 8) - 8);
        EXPECT_TRUE(host.ends_with(".invalid")) << url;
    }
    EXPECT_TRUE(settings.StorageEndpointDomain().ends_with(".invalid"));
    EXPECT_EQ(settings.StaffEmailSuffix(), "@example.invalid");
    EXPECT_EQ(settings.StorageAccessKeyId().size(), 28u);
    EXPECT_EQ(settings.StorageSecretAccessKey().size(), 56u);
    EXPECT_EQ(settings.StorageKeyString().size(), 8u);
    EXPECT_EQ(settings.UpdatePublicKey().size(), 44u);
    EXPECT_FALSE(settings.DownloadEngineToken().empty());
    for (const auto& host : settings.AllowedDownloadHosts()) EXPECT_TRUE(host.ends_with(".invalid")) << host;
}

TEST_F(DeploymentSettingsTest, ShippedFileHoldsExactlyThePlaceholders) {
    ASSERT_TRUE(fs::exists(ShippedFile)) << ShippedFile;
    fs::copy_file(ShippedFile, _file);
    ExpectPlaceholders(DeploymentSettings::Load(_file));
    EXPECT_THAT(Lines(), ::testing::IsEmpty());
}

TEST_F(DeploymentSettingsTest, ReadsEveryValue) {
    Write(CustomSettings());
    const auto settings = DeploymentSettings::Load(_file);
    EXPECT_THAT(Lines(), ::testing::IsEmpty());
    EXPECT_EQ(settings.ApiServerChina(), "https://api.maker.test");
    EXPECT_EQ(settings.ApiServerUSEast(), "https://us.api.maker.test:8443");
    EXPECT_EQ(settings.ApiServerSouthEast(), "https://sea.api.maker.test/base");
    EXPECT_EQ(settings.CdnBaseUrl(), "https://cdn.maker.test");
    EXPECT_EQ(settings.UpdateFeedUrlChina(), "https://cdn.maker.test/Velquist/appcast.xml");
    EXPECT_EQ(settings.UpdateFeedUrlUSEast(),
              "https://bucket.s3.dualstack.us-east-1.storage.test/Velquist/appcast.xml");
    EXPECT_EQ(settings.UpdateFeedUrlSouthEast(), "https://sea.api.maker.test/api/Upload/appcast.xml");
    EXPECT_EQ(settings.StorageEndpointDomain(), "storage.test");
    EXPECT_EQ(settings.DriverDownloadSite(), "https://us.download.vendor.test");
    EXPECT_EQ(settings.VendorSiteRoot(), "https://www.vendor.test/");
    EXPECT_EQ(settings.StaffEmailSuffix(), "@maker.test");
    EXPECT_EQ(settings.StorageAccessKeyId(), "QUJDREVGR0hJSktMTU5PUFFSU1RV");
    EXPECT_EQ(settings.StorageSecretAccessKey(), "c2VjcmV0LXNlY3JldC1zZWNyZXQtc2VjcmV0LXNlY3JldC1zZWNyZXQh");
    EXPECT_EQ(settings.StorageKeyString(), "QwErTyUi");
    EXPECT_EQ(settings.UpdatePublicKey(), "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=");
    EXPECT_EQ(settings.DownloadEngineToken(), "s3cr3t-T0ken_42");
    EXPECT_EQ(settings.AllowedDownloadHosts(), (std::vector<std::string>{"cdn.maker.test", "us.download.vendor.test"}));
}

TEST_F(DeploymentSettingsTest, ApiServerByRegion) {
    Write(CustomSettings());
    const auto settings = DeploymentSettings::Load(_file);
    EXPECT_EQ(settings.ApiServer(NetworkEnum::China), "https://api.maker.test");
    EXPECT_EQ(settings.ApiServer(NetworkEnum::USEast), "https://us.api.maker.test:8443");
    EXPECT_EQ(settings.ApiServer(NetworkEnum::SouthEast), "https://sea.api.maker.test/base");
    EXPECT_EQ(settings.ApiServer(static_cast<NetworkEnum>(7)), "https://api.maker.test");
    EXPECT_EQ(settings.ApiServer(static_cast<NetworkEnum>(-1)), "https://api.maker.test");
}

TEST_F(DeploymentSettingsTest, MissingFileGivesPlaceholdersAndAWarning) {
    const auto settings = DeploymentSettings::Load(_file);
    ExpectPlaceholders(settings);
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr(" Warn "));
    EXPECT_THAT(lines[0], HasSubstr("was not found"));
}

TEST_F(DeploymentSettingsTest, MalformedFileGivesPlaceholdersAndAnErrorWithoutItsContent) {
    WriteText(R"({"storageSecretAccessKey": "TOPSECRETVALUE0123456789TOPSECRETVALUE0123456789ABCDEFGH", "x": )");
    ExpectPlaceholders(DeploymentSettings::Load(_file));
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr(" Error "));
    EXPECT_THAT(lines[0], HasSubstr("is not valid JSON (error at byte"));
    EXPECT_THAT(lines[0], Not(HasSubstr("TOPSECRET")));
}

TEST_F(DeploymentSettingsTest, RootThatIsNoObjectIsRejected) {
    for (const char* text : {"[1, 2]", "\"text\"", "42", "null"}) {
        WriteText(text);
        ExpectPlaceholders(DeploymentSettings::Load(_file));
    }
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 4u);
    for (const auto& line : lines) EXPECT_THAT(line, HasSubstr("does not hold a JSON object"));
}

TEST_F(DeploymentSettingsTest, EmptyFileIsMalformed) {
    WriteText(std::string());
    ExpectPlaceholders(DeploymentSettings::Load(_file));
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_THAT(Lines()[0], HasSubstr("is not valid JSON"));
}

TEST_F(DeploymentSettingsTest, ByteOrderMarkIsAccepted) {
    WriteText("\xEF\xBB\xBF" + CustomSettings().dump());
    EXPECT_EQ(DeploymentSettings::Load(_file).CdnBaseUrl(), "https://cdn.maker.test");
    EXPECT_THAT(Lines(), ::testing::IsEmpty());
}

TEST_F(DeploymentSettingsTest, MissingKeysAreWarnedAndFilledWithPlaceholders) {
    auto json = CustomSettings();
    json.erase("cdnBaseUrl");
    json.erase("storageKeyString");
    json["apiServers"].erase("USEast");
    json.erase("updateFeeds");
    Write(json);
    const auto settings = DeploymentSettings::Load(_file);
    const DeploymentSettings placeholders;
    EXPECT_EQ(settings.CdnBaseUrl(), placeholders.CdnBaseUrl());
    EXPECT_EQ(settings.StorageKeyString(), placeholders.StorageKeyString());
    EXPECT_EQ(settings.ApiServerUSEast(), placeholders.ApiServerUSEast());
    EXPECT_EQ(settings.UpdateFeedUrlUSEast(), placeholders.UpdateFeedUrlUSEast());
    EXPECT_EQ(settings.ApiServerChina(), "https://api.maker.test");
    EXPECT_EQ(settings.StorageAccessKeyId(), "QUJDREVGR0hJSktMTU5PUFFSU1RV");

    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 4u);
    for (const auto& line : lines) EXPECT_THAT(line, HasSubstr(" Warn "));
    EXPECT_THAT(lines, ::testing::Contains(HasSubstr("\"cdnBaseUrl\"")));
    EXPECT_THAT(lines, ::testing::Contains(HasSubstr("\"storageKeyString\"")));
    EXPECT_THAT(lines, ::testing::Contains(HasSubstr("\"apiServers.USEast\"")));
    EXPECT_THAT(lines, ::testing::Contains(HasSubstr("\"updateFeeds\"")));
}

struct BadValueCase {
    const char* name;
    std::function<void(nlohmann::json&)> spoil;
    const char* key;
    std::function<std::string(const DeploymentSettings&)> read;
    const char* badText; // must never reach the log
};

void PrintTo(const BadValueCase& c, std::ostream* os) { *os << c.name; }

class DeploymentBadValues : public DeploymentSettingsTest, public ::testing::WithParamInterface<BadValueCase> {};

TEST_P(DeploymentBadValues, AreLoggedWithoutTheirValueAndReplacedByThePlaceholder) {
    auto json = CustomSettings();
    GetParam().spoil(json);
    Write(json);
    const auto settings = DeploymentSettings::Load(_file);
    EXPECT_EQ(GetParam().read(settings), GetParam().read(DeploymentSettings()));
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr(" Error "));
    EXPECT_THAT(lines[0], HasSubstr(std::string("\"") + GetParam().key + "\""));
    EXPECT_THAT(lines[0], Not(HasSubstr(GetParam().badText)));
}

auto Set(const char* key, nlohmann::json value) {
    return [key, value](nlohmann::json& json) { json[key] = value; };
}

auto SetIn(const char* group, const char* key, nlohmann::json value) {
    return [group, key, value](nlohmann::json& json) { json[group][key] = value; };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeploymentBadValues,
    ::testing::Values(
        BadValueCase{"ApiNotHttps", SetIn("apiServers", "USEast", "http://us.api.maker.test"), "apiServers.USEast",
                     [](const DeploymentSettings& s) { return s.ApiServerUSEast(); }, "us.api.maker"},
        BadValueCase{"ApiTrailingSlash", SetIn("apiServers", "China", "https://api.maker.test/"), "apiServers.China",
                     [](const DeploymentSettings& s) { return s.ApiServerChina(); }, "api.maker.test/"},
        BadValueCase{"ApiWithBlank", SetIn("apiServers", "SouthEast", "https://sea api.maker.test"),
                     "apiServers.SouthEast", [](const DeploymentSettings& s) { return s.ApiServerSouthEast(); },
                     "sea api"},
        BadValueCase{"CdnWithPath", Set("cdnBaseUrl", "https://cdn.maker.test/files"), "cdnBaseUrl",
                     [](const DeploymentSettings& s) { return s.CdnBaseUrl(); }, "cdn.maker.test/files"},
        BadValueCase{"CdnTrailingSlash", Set("cdnBaseUrl", "https://cdn.maker.test/"), "cdnBaseUrl",
                     [](const DeploymentSettings& s) { return s.CdnBaseUrl(); }, "cdn.maker.test/"},
        BadValueCase{"FeedWithoutPath", SetIn("updateFeeds", "China", "https://cdn.maker.test"), "updateFeeds.China",
                     [](const DeploymentSettings& s) { return s.UpdateFeedUrlChina(); }, "cdn.maker.test"},
        BadValueCase{"FeedPlainHttp", SetIn("updateFeeds", "USEast", "http://feed.test/appcast.xml"),
                     "updateFeeds.USEast", [](const DeploymentSettings& s) { return s.UpdateFeedUrlUSEast(); },
                     "feed.test"},
        BadValueCase{"StorageDomainIsUrl", Set("storageEndpointDomain", "https://storage.test"),
                     "storageEndpointDomain", [](const DeploymentSettings& s) { return s.StorageEndpointDomain(); },
                     "https://storage"},
        BadValueCase{"DriverSiteFtp", Set("driverDownloadSite", "ftp://download.vendor.test"), "driverDownloadSite",
                     [](const DeploymentSettings& s) { return s.DriverDownloadSite(); }, "ftp://"},
        BadValueCase{"VendorRootWithoutSlash", Set("vendorSiteRoot", "https://www.vendor.test"), "vendorSiteRoot",
                     [](const DeploymentSettings& s) { return s.VendorSiteRoot(); }, "www.vendor.test"},
        BadValueCase{"EmailWithoutAt", Set("staffEmailSuffix", "maker.test"), "staffEmailSuffix",
                     [](const DeploymentSettings& s) { return s.StaffEmailSuffix(); }, "maker.test"},
        BadValueCase{"EmailTwoAts", Set("staffEmailSuffix", "@a@maker.test"), "staffEmailSuffix",
                     [](const DeploymentSettings& s) { return s.StaffEmailSuffix(); }, "@a@"},
        BadValueCase{"AccessKeyTooShort", Set("storageAccessKeyId", "QUJDREVGR0hJSktMTU5PUFFSU1R"),
                     "storageAccessKeyId", [](const DeploymentSettings& s) { return s.StorageAccessKeyId(); },
                     "QUJDREVGR0hJSktMTU5PUFFSU1R"},
        BadValueCase{"SecretKeyBadCharacter",
                     Set("storageSecretAccessKey", "c2VjcmV0LXNlY3JldC1zZWNyZXQtc2VjcmV0LXNlY3JldC1zZWNyZX*="),
                     "storageSecretAccessKey", [](const DeploymentSettings& s) { return s.StorageSecretAccessKey(); },
                     "c2VjcmV0LXNlY3JldC1zZWNyZXQtc2VjcmV0"},
        BadValueCase{"SecretKeyUrlSafeDash",
                     Set("storageSecretAccessKey", "Jj0kHiYhAB0-MQA-HVYeXhwzADwTVjc5KSUjGxcgEDEQOhU+ETIQMA=="),
                     "storageSecretAccessKey", [](const DeploymentSettings& s) { return s.StorageSecretAccessKey(); },
                     "Jj0kHiYhAB0-MQA"},
        BadValueCase{"KeyStringWithDigits", Set("storageKeyString", "Qw3rTy12"), "storageKeyString",
                     [](const DeploymentSettings& s) { return s.StorageKeyString(); }, "Qw3rTy12"},
        BadValueCase{"KeyStringTooLong", Set("storageKeyString", "QwErTyUiO"), "storageKeyString",
                     [](const DeploymentSettings& s) { return s.StorageKeyString(); }, "QwErTyUiO"},
        BadValueCase{"PublicKeyWrongLength", Set("updatePublicKey", "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo"),
                     "updatePublicKey", [](const DeploymentSettings& s) { return s.UpdatePublicKey(); },
                     "11qYAYKxCrfVS"},
        BadValueCase{"PublicKeyTwoPads", Set("updatePublicKey", "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHUR=="),
                     "updatePublicKey", [](const DeploymentSettings& s) { return s.UpdatePublicKey(); },
                     "11qYAYKxCrfVS"},
        BadValueCase{"TokenWithBlank", Set("downloadEngineToken", "s3cr3t T0ken"), "downloadEngineToken",
                     [](const DeploymentSettings& s) { return s.DownloadEngineToken(); }, "s3cr3t"},
        BadValueCase{"TokenWithQuote", Set("downloadEngineToken", "s3cr3t\"T0ken"), "downloadEngineToken",
                     [](const DeploymentSettings& s) { return s.DownloadEngineToken(); }, "s3cr3t"},
        BadValueCase{"TokenNonAscii", Set("downloadEngineToken", "s3cr3t\xC3\xA9"), "downloadEngineToken",
                     [](const DeploymentSettings& s) { return s.DownloadEngineToken(); }, "s3cr3t"},
        BadValueCase{"TokenEmpty", Set("downloadEngineToken", ""), "downloadEngineToken",
                     [](const DeploymentSettings& s) { return s.DownloadEngineToken(); }, "s3cr3t"},
        BadValueCase{"NumberForText", Set("cdnBaseUrl", 42), "cdnBaseUrl",
                     [](const DeploymentSettings& s) { return s.CdnBaseUrl(); }, "maker.test"},
        BadValueCase{"GroupNotObject", Set("apiServers", "https://api.maker.test"), "apiServers",
                     [](const DeploymentSettings& s) { return s.ApiServerChina(); }, "api.maker.test"}),
    [](const ::testing::TestParamInfo<BadValueCase>& info) { return std::string(info.param.name); });

TEST_F(DeploymentSettingsTest, StoredCredentialsWithUnderscoreForSlashAreAccepted) {
    // The stored form writes every "/" of the base64 text as "_"; the standard form is read too.
    const std::string stored = "Jj0kHiYhAB0_MQA_HVYeXhwzADwTVjc5KSUjGxcgEDEQOhU+ETIQMA==";
    const std::string standard = "Jj0kHiYhAB0/MQA/HVYeXhwzADwTVjc5KSUjGxcgEDEQOhU+ETIQMA==";
    const std::string storedId = "EDwMMx0_Zj0QNH02YzAWOxlGAz8=";
    const std::string standardId = "EDwMMx0/Zj0QNH02YzAWOxlGAz8=";
    for (const auto& [id, secret] : {std::pair{storedId, stored}, std::pair{standardId, standard}}) {
        SCOPED_TRACE(secret);
        auto json = CustomSettings();
        json["storageAccessKeyId"] = id;
        json["storageSecretAccessKey"] = secret;
        Write(json);
        const auto settings = DeploymentSettings::Load(_file);
        EXPECT_EQ(settings.StorageAccessKeyId(), id);
        EXPECT_EQ(settings.StorageSecretAccessKey(), secret);
    }
    EXPECT_TRUE(Lines().empty());
}

TEST_F(DeploymentSettingsTest, InvalidHostsAreLeftOutOfTheList) {
    auto json = CustomSettings();
    json["allowedDownloadHosts"] = {"cdn.maker.test", "https://bad.test", 7, "-bad.test", "ok.vendor.test"};
    Write(json);
    const auto settings = DeploymentSettings::Load(_file);
    EXPECT_EQ(settings.AllowedDownloadHosts(), (std::vector<std::string>{"cdn.maker.test", "ok.vendor.test"}));
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_THAT(lines[0], HasSubstr("entry 1 of \"allowedDownloadHosts\""));
    EXPECT_THAT(lines[1], HasSubstr("entry 2 of"));
    EXPECT_THAT(lines[2], HasSubstr("entry 3 of"));
}

TEST_F(DeploymentSettingsTest, HostListWithoutValidHostsFallsBack) {
    for (const nlohmann::json& hosts : {nlohmann::json::array({"not a host"}), nlohmann::json::array({"com", "test"}),
                                        nlohmann::json("cdn.maker.test")}) {
        auto json = CustomSettings();
        json["allowedDownloadHosts"] = hosts;
        Write(json);
        EXPECT_EQ(DeploymentSettings::Load(_file).AllowedDownloadHosts(), DeploymentSettings().AllowedDownloadHosts());
    }
    const auto lines = Lines();
    EXPECT_THAT(lines, ::testing::Contains(HasSubstr("names no valid host")));
    EXPECT_THAT(lines, ::testing::Contains(HasSubstr("is not a list")));
}

// Each entry allows its host and every host under it: a name without a dot
// ("com") would allow whole top-level domains, so only loopback hosts go
// without one. An empty list allows no download at all.
TEST_F(DeploymentSettingsTest, AllowedHostEntries) {
    const auto placeholders = DeploymentSettings().AllowedDownloadHosts();
    struct Case {
        nlohmann::json hosts;
        std::vector<std::string> read;
        std::size_t errors;
    };
    const Case cases[] = {
        {nlohmann::json::array(), {}, 0},
        {{"com"}, placeholders, 2},
        {{"com", "example.com"}, {"example.com"}, 1},
        {{"example.com"}, {"example.com"}, 0},
        {{"Download.Example.COM"}, {"Download.Example.COM"}, 0},
        {{"127.0.0.1", "localhost", "LOCALHOST", "::1"}, {"127.0.0.1", "localhost", "LOCALHOST", "::1"}, 0},
        {{"127.0.0.1."}, placeholders, 2},
        {{"intranet", "::2", "10.0.0.1"}, {"10.0.0.1"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hosts.dump());
        const std::size_t before = Lines().size();
        auto json = CustomSettings();
        json["allowedDownloadHosts"] = c.hosts;
        Write(json);
        EXPECT_EQ(DeploymentSettings::Load(_file).AllowedDownloadHosts(), c.read);
        EXPECT_EQ(Lines().size() - before, c.errors) << ::testing::PrintToString(Lines());
    }
}

TEST_F(DeploymentSettingsTest, UnreadableFileGivesPlaceholders) {
    fs::create_directories(_file); // a folder in the file's place
    ExpectPlaceholders(DeploymentSettings::Load(_file));
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_THAT(Lines()[0], HasSubstr(" Error "));
}

} // namespace
