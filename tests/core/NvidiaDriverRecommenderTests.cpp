// The graphics driver's recommendation: the pure rules as tables, and the
// request against a web API played by a local HTTP server.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "LoopbackServer.h"
#include "TestLog.h"
#include "velquist/core/Services/DeploymentSettings.h"
#include "velquist/core/Services/HttpClient.h"
#include "velquist/core/Services/Logging.h"
#include "velquist/core/Services/NvidiaDriverRecommender.h"
#include "velquist/core/Utils/IntegerText.h"

using namespace std::chrono_literals;
using velquist::models::DriverItem;
using velquist::models::NetworkEnum;
using velquist::services::DriverOffer;
using velquist::services::HttpClient;
using velquist::services::NvidiaDriverRecommendation;
using velquist::services::NvidiaDriverRecommender;
using velquist::services::NvidiaDriverSources;

namespace {

const std::string VendorSite = "https://download.vendor.test";
const std::string Cdn = "https://cdn.maker.test";
const std::string DesktopFile = "-desktop-win10-win11-64bit-international-dch-whql.exe";

NvidiaDriverSources Sources(NetworkEnum region = NetworkEnum::China) {
    NvidiaDriverSources sources;
    sources.ApiServerChina = "https://api-cn.maker.test";
    sources.ApiServerUSEast = "https://api-us.maker.test";
    sources.ApiServerSouthEast = "https://api-sea.maker.test";
    sources.DriverDownloadSite = VendorSite;
    sources.Storage = velquist::utils::StorageSettings::From(velquist::services::DeploymentSettings());
    sources.Storage.CdnBaseUrl = Cdn;
    sources.AllowedDownloadHosts = {"cdn.maker.test", "storage.maker.test", "download.vendor.test"};
    sources.Region = [region] { return region; };
    return sources;
}

NvidiaDriverRecommender Recommender(NvidiaDriverSources sources = Sources()) {
    return NvidiaDriverRecommender(std::make_shared<HttpClient>(), std::move(sources));
}

// The web API on 127.0.0.1: answers every recommendation request with the
// scripted status and body, the body after an optional delay (the status line
// and headers go out at once).
class ApiServer {
public:
    ApiServer() {
        _server.Get("/api/drivers/getnvidia", [this](const httplib::Request& request, httplib::Response& response) {
            std::string body;
            std::chrono::milliseconds delay{};
            {
                std::lock_guard lock(_mutex);
                _targets.push_back(request.target);
                body = _body;
                delay = _bodyDelay;
                response.status = _status;
            }
            if (delay.count() == 0) {
                response.set_content(body, "application/json");
                return;
            }
            auto shared = std::make_shared<std::string>(std::move(body));
            response.set_content_provider(
                shared->size(), "application/json",
                [this, shared, delay](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    if (offset == 0) {
                        const auto until = std::chrono::steady_clock::now() + delay;
                        while (!_stopping && std::chrono::steady_clock::now() < until) {
                            std::this_thread::sleep_for(10ms);
                        }
                    }
                    return sink.write(shared->data() + offset, length);
                });
        });
        _port = velquist::testsupport::StartOnLoopback(_server, _thread);
    }
    ~ApiServer() {
        _stopping = true;
        _server.stop();
        _thread.join();
    }

    void Answer(int status, std::string body, std::chrono::milliseconds bodyDelay = {}) {
        std::lock_guard lock(_mutex);
        _status = status;
        _body = std::move(body);
        _bodyDelay = bodyDelay;
    }
    std::vector<std::string> Targets() {
        std::lock_guard lock(_mutex);
        return _targets;
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(_port); }

private:
    httplib::Server _server;
    std::thread _thread;
    std::mutex _mutex;
    int _status = 200;
    std::string _body;
    std::chrono::milliseconds _bodyDelay{};
    std::vector<std::string> _targets;
    std::atomic<bool> _stopping{false};
    int _port = 0;
};

const velquist::logging::Logger& TestLogger() {
    velquist::testing::TestProgramFolder();
    static const auto logger = velquist::logging::GetLogger("NvidiaDriverRecommenderTests");
    return *logger;
}

// A valid reply with the given pieces.
std::string Reply(const std::string& flag, const std::string& version, const std::string& downloadUrl,
                  const std::string& backupUrl) {
    return R"({"needStrongUpdate":)" + flag + R"(,"recommendedVersion":)" + version + R"(,"driver":{"downloadUrl":)" +
           downloadUrl + R"(,"backupUrl":)" + backupUrl + "}}";
}

const std::string GoodDownload = "\"" + VendorSite + "/Windows/572.16/572.16" + DesktopFile + "\"";
const std::string GoodBackup = "\"" + Cdn + "/Driver/572.16" + DesktopFile + "\"";

} // namespace

TEST(IntegerText, ReadsWholeNumbersInTheOrdinaryIntegerForm) {
    struct Case {
        std::string Text;
        std::optional<std::int32_t> Value;
    };
    const Case cases[] = {
        {"42", 42},
        {"007", 7},
        {" \t+56\r\n", 56},
        {"-0", 0},
        {"-12", -12},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"+", std::nullopt},
        {"+-1", std::nullopt},
        {"1 2", std::nullopt},
        {"1.0", std::nullopt},
        {"1,000", std::nullopt},
        {"0x10", std::nullopt},
        {"3a", std::nullopt},
        {"12-", std::nullopt},
        {"\xD9\xA3", std::nullopt}, // an Arabic-Indic digit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.Text + "\"");
        EXPECT_EQ(velquist::utils::TryParseInt32(c.Text), c.Value);
    }
}

TEST(NvidiaDriverRecommender, DriverVersionForms) {
    struct Case {
        std::string Version;
        bool Valid;
    };
    const Case cases[] = {
        {"566.36", true}, {"566..36", true},   {".566.36", true}, {"566.36.", true},  {"+56.36", true},
        {"-56.36", true}, {" 56.36", true},    {"566.+3", true},  {"566.3", false},   {"5660.36", false},
        {"566", false},   {"566.36.1", false}, {"566.3a", false}, {"", false},        {".", false},
        {"56 .36", true}, {"abc.de", false},   {"566,36", false}, {"566.36 ", false}, {"١٢٣.٤٥", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.Version + "\"");
        EXPECT_EQ(NvidiaDriverRecommender::IsValidDriverVersion(c.Version), c.Valid);
    }
}

TEST(NvidiaDriverRecommender, HttpsAddressForms) {
    struct Case {
        std::optional<std::string> Url;
        bool Valid;
    };
    const Case cases[] = {
        {"https://download.vendor.test/Windows/566.36/driver.exe", true},
        {"HTTPS://DOWNLOAD.VENDOR.TEST/x.exe", true},
        {"Https://cdn.maker.test", true},
        {"https://cdn.maker.test:8443/a?b=c#d", true},
        {"http://download.vendor.test/x.exe", false},
        {"ftp://download.vendor.test/x.exe", false},
        {"/Windows/566.36/driver.exe", false},
        {"download.vendor.test/x.exe", false},
        {"https://", false},
        {"", false},
        {std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Url.value_or("<none>"));
        const std::optional<std::string_view> url =
            c.Url ? std::optional<std::string_view>(*c.Url) : std::optional<std::string_view>();
        EXPECT_EQ(NvidiaDriverRecommender::IsValidHttpsUrl(url), c.Valid);
    }
}

TEST(NvidiaDriverRecommender, FileNamesNameTheFormFactor) {
    EXPECT_EQ(NvidiaDriverRecommender::BuildNvidiaDriverFileName("566.36", false),
              "566.36-desktop-win10-win11-64bit-international-dch-whql.exe");
    EXPECT_EQ(NvidiaDriverRecommender::BuildNvidiaDriverFileName("566.36", true),
              "566.36-notebook-win10-win11-64bit-international-dch-whql.exe");
    EXPECT_EQ(NvidiaDriverRecommender::BuildNvidiaDriverFileName("610.88", true),
              "610.88-notebook-win10-win11-64bit-international-dch-whql.exe");
}

TEST(NvidiaDriverRecommender, BuiltInDriversByModelNumber) {
    struct Case {
        int GpuNumber;
        std::optional<std::string> Version;
    };
    const Case cases[] = {
        {-5, "566.36"},   {0, "566.36"},    {1060, "566.36"}, {3999, "566.36"},     {4000, "610.88"},
        {4999, "610.88"}, {5000, "610.88"}, {5999, "610.88"}, {6000, std::nullopt}, {9999, std::nullopt},
    };
    const auto recommender = Recommender();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.GpuNumber);
        const auto driver = recommender.CreateFallbackDriver(c.GpuNumber, false);
        ASSERT_EQ(driver.has_value(), c.Version.has_value());
        if (!driver) continue;
        const std::string file = *c.Version + DesktopFile;
        EXPECT_EQ(driver->Name, *c.Version);
        EXPECT_EQ(driver->DownloadUrl, VendorSite + "/Windows/" + *c.Version + "/" + file);
        EXPECT_EQ(driver->BackupUrl, Cdn + "/Driver/" + file);
    }
    EXPECT_EQ(NvidiaDriverRecommender::Fallback40SeriesDriverVersion,
              NvidiaDriverRecommender::Fallback50SeriesDriverVersion);
}

TEST(NvidiaDriverRecommender, TheBuiltInBackupFollowsTheRegion) {
    struct Case {
        NetworkEnum Region;
        std::string Start; // "" for no address
    };
    const Case cases[] = {
        {NetworkEnum::China, Cdn + "/Driver/566.36-notebook-"},
        {NetworkEnum::USEast, "https://rezudeziradoz.s3.us-east-1."},
        {NetworkEnum::SouthEast, "https://zadoziruvorid2.s3.ap-southeast-1."},
        {static_cast<NetworkEnum>(7), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Region));
        const auto driver = Recommender(Sources(c.Region)).CreateFallbackDriver(3060, true);
        ASSERT_TRUE(driver.has_value());
        EXPECT_EQ(driver->DownloadUrl,
                  VendorSite + "/Windows/566.36/566.36-notebook-win10-win11-64bit-international-dch-whql.exe");
        if (c.Start.empty()) {
            EXPECT_EQ(driver->BackupUrl, "");
        } else {
            EXPECT_EQ(driver->BackupUrl.rfind(c.Start, 0), 0u) << driver->BackupUrl;
            EXPECT_NE(driver->BackupUrl.find("Driver/566.36-notebook-win10-win11-64bit-international-dch-whql.exe"),
                      std::string::npos)
                << driver->BackupUrl;
        }
    }
}

TEST(NvidiaDriverRecommender, TheOutcomeRule) {
    const DriverItem recommended("572.16", "https://download.vendor.test/a.exe", "https://cdn.maker.test/a.exe");
    struct Case {
        std::string Name;
        std::optional<NvidiaDriverRecommendation> Recommendation;
        int GpuNumber;
        std::string Installed;
        std::optional<std::string> Driver; // the offered driver's name
        bool Flag;
    };
    const Case cases[] = {
        {"the service says replace", NvidiaDriverRecommendation(true, recommended), 4070, "572.16", "572.16", true},
        {"the service says keep", NvidiaDriverRecommendation(false, recommended), 4070, "500.00", "572.16", false},
        {"the service's driver for a model without a built-in one", NvidiaDriverRecommendation(true, recommended), 7090,
         "", "572.16", true},
        {"built-in, installed equals it", std::nullopt, 3060, "566.36", "566.36", false},
        {"built-in, a newer version installed", std::nullopt, 3060, "572.16", "566.36", true},
        {"built-in, nothing installed", std::nullopt, 0, "", "566.36", true},
        {"built-in 40 series", std::nullopt, 4070, "610.88", "610.88", false},
        {"built-in 50 series, older installed", std::nullopt, 5090, "566.36", "610.88", true},
        {"no built-in driver from 6000 up", std::nullopt, 6000, "566.36", std::nullopt, false},
    };
    const auto recommender = Recommender();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const DriverOffer offer = recommender.Decide(c.Recommendation, c.GpuNumber, false, c.Installed);
        ASSERT_EQ(offer.Driver.has_value(), c.Driver.has_value());
        if (offer.Driver) {
            EXPECT_EQ(offer.Driver->Name, *c.Driver);
        }
        EXPECT_EQ(offer.NeedStrongUpdate, c.Flag);
    }
    // The service's driver is taken as it came.
    EXPECT_EQ(recommender.Decide(NvidiaDriverRecommendation(false, recommended), 3060, false, "").Driver, recommended);
}

TEST(NvidiaDriverRecommender, TheRequestAddressAndItsEscaping) {
    struct Case {
        int GpuNumber;
        bool IsLaptop;
        std::string Version;
        std::string Query;
    };
    const Case cases[] = {
        {4070, true, "560.94", "?gpuNumber=4070&isLaptop=true&currentVersion=560.94"},
        {0, false, "", "?gpuNumber=0&isLaptop=false&currentVersion="},
        {-3, false, "560 94", "?gpuNumber=-3&isLaptop=false&currentVersion=560%2094"},
        {3060, false, "版本", "?gpuNumber=3060&isLaptop=false&currentVersion=%E7%89%88%E6%9C%AC"},
        {3060, false, "a~b-c_d.E9", "?gpuNumber=3060&isLaptop=false&currentVersion=a~b-c_d.E9"},
        {3060, false, "+/?&=#%", "?gpuNumber=3060&isLaptop=false&currentVersion=%2B%2F%3F%26%3D%23%25"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Version);
        EXPECT_EQ(
            NvidiaDriverRecommender::BuildRequestUrl("https://api.maker.test", c.GpuNumber, c.IsLaptop, c.Version),
            "https://api.maker.test/api/drivers/getnvidia" + c.Query);
    }
}

TEST(NvidiaDriverRecommender, TheServerFollowsTheRegion) {
    const auto sources = Sources();
    EXPECT_EQ(NvidiaDriverRecommender::GetApiHost(sources, NetworkEnum::China), "https://api-cn.maker.test");
    EXPECT_EQ(NvidiaDriverRecommender::GetApiHost(sources, NetworkEnum::USEast), "https://api-us.maker.test");
    EXPECT_EQ(NvidiaDriverRecommender::GetApiHost(sources, NetworkEnum::SouthEast), "https://api-sea.maker.test");
    EXPECT_EQ(NvidiaDriverRecommender::GetApiHost(sources, static_cast<NetworkEnum>(9)), "https://api-cn.maker.test");
}

TEST(NvidiaDriverRecommender, AValidAnswerFromTheRegionsServer) {
    ApiServer server;
    server.Answer(200, R"({"extra":[1,2],"needStrongUpdate":true,"recommendedVersion":"  572.16 ","driver":{)"
                       R"("downloadUrl":" https://download.vendor.test/Windows/572.16/d.exe\t",)"
                       R"("backupUrl":"https://eu.cdn.maker.test/Driver/d.exe","other":1}})");
    auto sources = Sources(NetworkEnum::USEast);
    sources.ApiServerUSEast = server.Base();
    const auto recommendation = Recommender(sources).GetNvidiaDriverRecommendation(4070, true, "560.94", TestLogger());
    ASSERT_TRUE(recommendation.has_value());
    EXPECT_EQ(*recommendation,
              NvidiaDriverRecommendation(true, DriverItem("572.16", "https://download.vendor.test/Windows/572.16/d.exe",
                                                          "https://eu.cdn.maker.test/Driver/d.exe")));
    EXPECT_EQ(server.Targets(),
              std::vector<std::string>{"/api/drivers/getnvidia?gpuNumber=4070&isLaptop=true&currentVersion=560.94"});
}

TEST(NvidiaDriverRecommender, EveryFailedAnswerGivesNoneAndOneWarning) {
    struct Case {
        std::string Name;
        int Status;
        std::string Body;
        std::string Error; // a part of the logged exception text
    };
    const std::string incomplete(NvidiaDriverRecommender::IncompleteReplyMessage);
    const std::string invalid(NvidiaDriverRecommender::InvalidReplyMessage);
    const Case cases[] = {
        // Check 1 comes before every other check.
        {"flag as a string", 200, Reply("\"true\"", "\"572.16\"", GoodDownload, GoodBackup), incomplete},
        {"flag absent, driver absent too", 200, R"({"recommendedVersion":5})", incomplete},
        {"flag named in another case", 200,
         R"({"NeedStrongUpdate":true,"recommendedVersion":"572.16","driver":{"downloadUrl":)" + GoodDownload +
             R"(,"backupUrl":)" + GoodBackup + "}}",
         incomplete},
        // Check 2.
        {"no driver", 200, R"({"needStrongUpdate":true,"recommendedVersion":"572.16"})", incomplete},
        {"no version, driver of the wrong type", 200, R"({"needStrongUpdate":false,"driver":"x"})", incomplete},
        // Check 3: the JSON reading.
        {"version as a number", 200, Reply("true", "572.16", "\"x\"", "\"y\""), "type_error"},
        {"driver not an object", 200, R"({"needStrongUpdate":true,"recommendedVersion":"5","driver":[1]})",
         "type_error"},
        {"address as a number", 200, Reply("true", "\"572.16\"", "5", GoodBackup), "type_error"},
        // Check 4.
        {"version null", 200, Reply("true", "null", GoodDownload, GoodBackup), invalid},
        {"version of the wrong form", 200, Reply("true", "\"572.1\"", GoodDownload, GoodBackup), invalid},
        {"backup address missing", 200,
         R"({"needStrongUpdate":true,"recommendedVersion":"572.16","driver":{"downloadUrl":)" + GoodDownload + "}}",
         invalid},
        {"backup address empty", 200, Reply("true", "\"572.16\"", GoodDownload, "\"  \""), invalid},
        {"official address over http", 200,
         Reply("true", "\"572.16\"", "\"http://download.vendor.test/d.exe\"", GoodBackup), invalid},
        {"relative official address", 200, Reply("true", "\"572.16\"", "\"/Windows/d.exe\"", GoodBackup), invalid},
        // The allowed hosts.
        {"official address on another host", 200,
         Reply("true", "\"572.16\"", "\"https://download.elsewhere.test/d.exe\"", GoodBackup), invalid},
        {"official address on a sub-domain of the vendor's host", 200,
         Reply("true", "\"572.16\"", "\"https://x.download.vendor.test/d.exe\"", GoodBackup), invalid},
        {"backup address on another host", 200,
         Reply("true", "\"572.16\"", GoodDownload, "\"https://cdn.maker.test.elsewhere.test/d.exe\""), invalid},
        {"backup address with user information", 200,
         Reply("true", "\"572.16\"", GoodDownload, "\"https://user@cdn.maker.test/d.exe\""), invalid},
        // The exchange itself.
        {"not JSON", 200, "<html>busy</html>", "parse_error"},
        {"root not an object", 200, "[true]", "type_error"},
        {"empty body", 200, "", "parse_error"},
        {"status 500", 500, Reply("true", "\"572.16\"", GoodDownload, GoodBackup), "500"},
        {"status 404", 404, "", "404"},
    };
    ApiServer server;
    auto sources = Sources();
    sources.ApiServerChina = server.Base();
    const auto recommender = Recommender(sources);
    const std::string warning(NvidiaDriverRecommender::RequestFailedMessage);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        server.Answer(c.Status, c.Body);
        const std::size_t before = velquist::testing::LoggedLinesWith(warning).size();
        EXPECT_EQ(recommender.GetNvidiaDriverRecommendation(3060, false, "566.36", TestLogger()), std::nullopt);
        const auto lines = velquist::testing::LoggedLinesWith(warning);
        ASSERT_EQ(lines.size(), before + 1);
        EXPECT_NE(lines.back().find(" Warn "), std::string::npos) << lines.back();
        EXPECT_NE(lines.back().find(c.Error), std::string::npos) << lines.back();
    }
    // The same server gives a recommendation once its answer is valid.
    server.Answer(200, Reply("false", "\"572.16\"", GoodDownload, GoodBackup));
    EXPECT_TRUE(recommender.GetNvidiaDriverRecommendation(3060, false, "566.36", TestLogger()).has_value());
}

TEST(NvidiaDriverRecommender, TheLimitCoversTheWholeExchange) {
    ApiServer server;
    auto sources = Sources();
    sources.ApiServerChina = server.Base();
    sources.RequestTimeout = 300ms;
    const auto recommender = Recommender(sources);
    const std::string warning(NvidiaDriverRecommender::RequestFailedMessage);

    // The status line comes at once, the body after the limit.
    server.Answer(200, Reply("true", "\"572.16\"", GoodDownload, GoodBackup), 1500ms);
    const std::size_t before = velquist::testing::LoggedLinesWith(warning).size();
    EXPECT_EQ(recommender.GetNvidiaDriverRecommendation(3060, false, "", TestLogger()), std::nullopt);
    const auto lines = velquist::testing::LoggedLinesWith(warning);
    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_NE(lines.back().find("TimeoutError"), std::string::npos) << lines.back();

    // Within the limit the same answer is taken.
    server.Answer(200, Reply("true", "\"572.16\"", GoodDownload, GoodBackup), 50ms);
    EXPECT_TRUE(recommender.GetNvidiaDriverRecommendation(3060, false, "", TestLogger()).has_value());
}

TEST(NvidiaDriverRecommender, AnUnreachableServerGivesNone) {
    auto sources = Sources();
    sources.ApiServerChina = "http://127.0.0.1:1";
    EXPECT_EQ(Recommender(sources).GetNvidiaDriverRecommendation(3060, false, "", TestLogger()), std::nullopt);
}

TEST(DriverItem, ComparesPrintsAndHashesMemberByMember) {
    const DriverItem a("566.36", "https://d/a", "https://b/a");
    EXPECT_EQ(a, DriverItem("566.36", "https://d/a", "https://b/a"));
    EXPECT_NE(a, DriverItem("566.36", "https://D/a", "https://b/a"));
    EXPECT_NE(a, DriverItem("566.36", "https://d/a", ""));
    EXPECT_EQ(DriverItem(), DriverItem("", "", ""));
    EXPECT_EQ(std::hash<DriverItem>{}(a), std::hash<DriverItem>{}(DriverItem("566.36", "https://d/a", "https://b/a")));
    EXPECT_NE(std::hash<DriverItem>{}(a), std::hash<DriverItem>{}(DriverItem("https://d/a", "566.36", "https://b/a")));
    EXPECT_EQ(a.ToString(), "DriverItem { Name = 566.36, DownloadUrl = https://d/a, BackupUrl = https://b/a }");
    EXPECT_EQ(NvidiaDriverRecommendation(true, a).ToString(),
              "NvidiaDriverRecommendation { NeedStrongUpdate = True, Driver = " + a.ToString() + " }");
    EXPECT_NE(NvidiaDriverRecommendation(true, a), NvidiaDriverRecommendation(false, a));
}
