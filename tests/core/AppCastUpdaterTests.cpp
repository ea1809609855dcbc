// The self-updater: signed feeds, offered items, installer checks, the
// hand-off scripts, and the Linux hand-off run for real.
#include <gtest/gtest.h>

#include <httplib.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include <velquist/platform/DetachedProcess.h>
#include <velquist/platform/PrivateFolder.h>
#include <velquist/platform/Process.h>

#include "../platform/ScopedTestState.h"
#include "Aria2TestSupport.h"
#include "velquist/core/Services/AppCastUpdater.h"
#include "velquist/core/Services/DeploymentSettings.h"
#include "TestLog.h"
#include "UpdateTestSupport.h"
#include "velquist/core/Utils/RegistryUtil.h"

using namespace std::chrono_literals;
using namespace velquist::services;
using aria2test::ReadFile;
using aria2test::WriteFile;
using updatetest::Feed;
using updatetest::FeedItem;
using updatetest::KeyPair;
namespace fs = std::filesystem;
namespace platform = velquist::platform;

namespace {

// Serves a feed, its signature files and installers on 127.0.0.1.
class FeedServer {
public:
    FeedServer() {
        // One request per connection, so stopping never waits for an idle one.
        _server.set_keep_alive_max_count(1);
        _server.Get(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            std::unique_lock lock(_mutex);
            _requested.push_back(req.path);
            // A held file answers only when the server stops.
            _released.wait(lock, [&] { return _stopping || _held.count(req.path) == 0; });
            const auto found = _files.find(req.path);
            if (found == _files.end()) {
                res.status = 404;
                return;
            }
            res.set_content(found->second, "application/octet-stream");
        });
        _port = velquist::testsupport::StartOnLoopback(_server, _thread);
    }
    ~FeedServer() {
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
        }
        _released.notify_all();
        _server.stop();
        _thread.join();
    }
    void Hold(const std::string& path) {
        std::lock_guard lock(_mutex);
        _held.insert(path);
    }
    void Put(const std::string& path, std::string content) {
        std::lock_guard lock(_mutex);
        _files[path] = std::move(content);
    }
    std::vector<std::string> Requested() {
        std::lock_guard lock(_mutex);
        return _requested;
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(_port) + path; }

private:
    httplib::Server _server;
    std::thread _thread;
    std::mutex _mutex;
    std::map<std::string, std::string> _files;
    std::vector<std::string> _requested;
    std::set<std::string> _held;
    std::condition_variable _released;
    bool _stopping = false;
    int _port = 0;
};

class AppCastUpdaterTest : public ::testing::Test {
protected:
    void SetUp() override {
        velquist::testing::TestProgramFolder();
        Options.FeedUrl = Server.Url("/Velquist/appcast.xml");
        Options.PublicKeyBase64 = Keys.PublicBase64();
        Options.PlaceholderPublicKey = DeploymentSettings::PlaceholderUpdatePublicKey();
        Options.InstalledVersion = "1.4.17.0";
        Options.AllowedDownloadHosts = {"cdn.maker.test", "127.0.0.1"};
        Options.Http = Http;
        Options.ProgramFolder = Dir.Path() / "program";
        Options.Executable = Options.ProgramFolder / "Velquist";
        Options.ProcessId = 4242;
        Options.StartScript = [this](const platform::DetachedStartInfo& info) {
            Started.push_back(info);
            return 777;
        };
        Options.CloseApplication = [this] { ++CloseRequests; };
        fs::create_directories(Options.ProgramFolder);
    }

    // Publishes a feed with its ".signature" file.
    void Publish(const std::string& feed) {
        Server.Put("/Velquist/appcast.xml", feed);
        Server.Put("/Velquist/appcast.xml.signature", Keys.Sign(feed));
    }
    FeedItem Item(const std::string& version, const std::string& content = "installer") {
        FeedItem item;
        item.Version = version;
        item.Url = "https://cdn.maker.test/Velquist/Velquist-" + version + ".exe";
        item.Signature = Keys.Sign(content);
        return item;
    }
    static std::vector<std::string> Versions(const UpdateCheckResult& result) {
        std::vector<std::string> versions;
        for (const auto& item : result.Updates) versions.push_back(item.Version);
        return versions;
    }

    vqtest::StandInScope StandIn;
    aria2test::TempDir Dir;
    KeyPair Keys;
    FeedServer Server;
    std::shared_ptr<HttpClient> Http = std::make_shared<HttpClient>();
    AppCastUpdaterOptions Options;
    std::vector<platform::DetachedStartInfo> Started;
    int CloseRequests = 0;
};

} // namespace

TEST(AppCastVersionTests, ComparesNumerically) {
    struct Case {
        std::string A, B;
        int Expected;
    };
    const Case cases[] = {{"1.10", "1.9", 1},     {"1.9", "1.10", -1},       {"1.5", "1.5.0", 0},
                          {"2", "1.99.99", 1},    {"1.4.17.0", "1.4.17", 0}, {"1.4.17.1", "1.4.17", 1},
                          {"0.0.1", "0.0.0.9", 1}};
    for (const auto& c : cases) {
        const auto a = ParseVersion(c.A);
        const auto b = ParseVersion(c.B);
        ASSERT_TRUE(a && b) << c.A << " " << c.B;
        const int sign = CompareVersions(*a, *b);
        EXPECT_EQ((sign > 0) - (sign < 0), c.Expected) << c.A << " vs " << c.B;
    }
    for (const std::string bad : {"", "1..2", ".1", "1.", "1.0-beta", "v1.2", "../../x", "1 .2", "1234567890.1"}) {
        EXPECT_FALSE(ParseVersion(bad)) << bad;
    }
}

TEST_F(AppCastUpdaterTest, FeedSignatureDecidesWhetherTheFeedCounts) {
    struct Case {
        std::string Name;
        bool Signature, Dsa, FlipFeedByte, OtherKey;
        UpdateCheckStatus Expected;
        std::string Reason;
    };
    const Case cases[] = {
        {"valid .signature", true, false, false, false, UpdateCheckStatus::UpdateAvailable, ""},
        {".dsa only", false, true, false, false, UpdateCheckStatus::UpdateAvailable, ""},
        {"missing both files", false, false, false, false, UpdateCheckStatus::Failed,
         "the update feed has no signature file"},
        {"flipped byte", true, false, true, false, UpdateCheckStatus::Failed,
         "the update feed's signature is not valid"},
        {"another key", true, false, false, true, UpdateCheckStatus::Failed,
         "the update feed's signature is not valid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FeedServer server;
        const std::string feed = Feed({Item("1.5.0")});
        std::string served = feed;
        if (c.FlipFeedByte) served[served.find("1.5.0")] ^= 0x01;
        const std::string signature = c.OtherKey ? KeyPair().Sign(feed) : Keys.Sign(feed);
        server.Put("/Velquist/appcast.xml", served);
        if (c.Signature) server.Put("/Velquist/appcast.xml.signature", signature);
        if (c.Dsa) server.Put("/Velquist/appcast.xml.dsa", signature);
        auto options = Options;
        options.FeedUrl = server.Url("/Velquist/appcast.xml");
        AppCastUpdater updater(options);

        const auto result = updater.CheckForUpdates();
        EXPECT_EQ(result.Status, c.Expected);
        EXPECT_EQ(result.FailureReason, c.Reason);
        if (c.Expected == UpdateCheckStatus::Failed) {
            EXPECT_TRUE(result.Updates.empty());
        } else {
            EXPECT_EQ(Versions(result), std::vector<std::string>{"1.5.0"});
        }
        const auto requested = server.Requested();
        // ".dsa" is asked for only when ".signature" is missing.
        const bool askedDsa =
            std::find(requested.begin(), requested.end(), "/Velquist/appcast.xml.dsa") != requested.end();
        EXPECT_EQ(askedDsa, !c.Signature);
    }
}

TEST_F(AppCastUpdaterTest, OffersSignedWindowsItemsAboveTheRunningVersionNewestFirst) {
    struct Case {
        std::string Name;
        std::string Installed;
        std::vector<FeedItem> Items;
        std::vector<std::string> Offered;
    };
    auto other = [&](FeedItem item, const std::string& os) {
        item.Os = os;
        return item;
    };
    auto unsigned_ = [&](FeedItem item) {
        item.Signature.clear();
        return item;
    };
    auto asElement = [&](FeedItem item) {
        item.VersionOnEnclosure = false;
        return item;
    };
    auto edSignature = [&](FeedItem item) {
        item.SignatureAttribute = "edSignature";
        return item;
    };
    auto noOs = [&](FeedItem item) {
        item.Os.clear();
        return item;
    };
    const Case cases[] = {
        {"another OS", "1.4.17.0", {other(Item("1.5.0"), "macos"), other(Item("1.6.0"), "linux")}, {}},
        {"same version", "1.4.17.0", {Item("1.4.17.0"), Item("1.4.17")}, {}},
        {"older", "1.4.17.0", {Item("1.4.9"), Item("1.3.99.99")}, {}},
        {"1.10 above 1.9", "1.9", {Item("1.10")}, {"1.10"}},
        {"1.9 not above 1.10", "1.10", {Item("1.9")}, {}},
        {"unsigned item", "1.4.17.0", {unsigned_(Item("1.5.0"))}, {}},
        {"several, newest first",
         "1.4.17.0",
         {Item("1.5.0"), Item("2.0.0"), Item("1.4.16"), Item("1.10.0"), other(Item("3.0"), "macos")},
         {"2.0.0", "1.10.0", "1.5.0"}},
        {"version as an item element", "1.4.17.0", {asElement(Item("1.5.0"))}, {"1.5.0"}},
        {"edSignature attribute", "1.4.17.0", {edSignature(Item("1.5.0"))}, {"1.5.0"}},
        {"no os means Windows", "1.4.17.0", {noOs(Item("1.5.0"))}, {"1.5.0"}},
        {"Windows in capitals", "1.4.17.0", {other(Item("1.5.0"), "Windows")}, {"1.5.0"}},
        {"version that is no number", "1.4.17.0", {Item("1.5.0-beta"), Item("../../evil")}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Publish(Feed(c.Items));
        auto options = Options;
        options.InstalledVersion = c.Installed;
        AppCastUpdater updater(options);
        const auto result = updater.CheckForUpdates();
        EXPECT_EQ(result.Status, c.Offered.empty() ? UpdateCheckStatus::NoUpdate : UpdateCheckStatus::UpdateAvailable)
            << result.FailureReason;
        EXPECT_EQ(Versions(result), c.Offered);
    }
}

TEST_F(AppCastUpdaterTest, TheNamespaceIsFoundByItsUriNotItsPrefix) {
    const auto item = Item("1.5.0");
    struct Case {
        std::string Prefix, Uri;
        bool Offered;
    };
    const Case cases[] = {{"sparkle", updatetest::AppCastUri, true},
                          {"sp", updatetest::AppCastUri, true},
                          {"sparkle", "http://example.invalid/not-sparkle", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Prefix + " " + c.Uri);
        Publish(Feed({item}, c.Prefix, c.Uri));
        AppCastUpdater updater(Options);
        const auto result = updater.CheckForUpdates();
        EXPECT_NE(result.Status, UpdateCheckStatus::Failed) << result.FailureReason;
        EXPECT_EQ(result.Updates.size(), c.Offered ? 1u : 0u);
    }
    // The prefix declared on the item itself counts too.
    const std::string local = "<rss version=\"2.0\"><channel><item xmlns:u=\"" + std::string(updatetest::AppCastUri) +
                              "\"><enclosure url=\"" + item.Url + "\" u:version=\"1.6\" u:signature=\"" +
                              item.Signature + "\"/></item></channel></rss>";
    Publish(local);
    AppCastUpdater updater(Options);
    EXPECT_EQ(Versions(updater.CheckForUpdates()), std::vector<std::string>{"1.6"});
}

TEST_F(AppCastUpdaterTest, AFeedThatCannotBeReadIsAFailureWithItsReason) {
    struct Case {
        std::string Name;
        std::function<void()> Arrange;
        std::string ReasonStart;
    };
    const Case cases[] = {
        {"feed missing (404)", [&] { Server.Put("/Velquist/appcast.xml.signature", Keys.Sign("x")); },
         "the update feed could not be fetched (HTTP 404)"},
        {"not XML", [&] { Publish("this is not <xml"); }, "the update feed is not valid XML"},
        {"XML but no RSS", [&] { Publish("<html><body/></html>"); }, "the update feed is not an RSS document"},
        {"installer on a host that is not allowed",
         [&] {
             auto item = Item("1.5.0");
             item.Url = "https://evil.example/Velquist.exe";
             Publish(Feed({item}));
         },
         "the installer URL of version 1.5.0 is refused (the host is not one of the allowed download hosts)"},
        {"installer over plain http to another host",
         [&] {
             auto item = Item("1.5.0");
             item.Url = "http://cdn.maker.test/Velquist.exe";
             Publish(Feed({item}));
         },
         "the installer URL of version 1.5.0 is refused (plain http"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Arrange();
        AppCastUpdater updater(Options);
        const auto result = updater.CheckForUpdates();
        EXPECT_EQ(result.Status, UpdateCheckStatus::Failed);
        EXPECT_EQ(result.FailureReason.rfind(c.ReasonStart, 0), 0u) << result.FailureReason;
        EXPECT_TRUE(result.Updates.empty());
        Server.Put("/Velquist/appcast.xml", "");
        Server.Put("/Velquist/appcast.xml.signature", "");
    }

    auto options = Options;
    options.FeedUrl = "http://127.0.0.1:" + std::to_string(aria2test::FreePort()) + "/appcast.xml";
    const auto unreachable = AppCastUpdater(options).CheckForUpdates();
    EXPECT_EQ(unreachable.Status, UpdateCheckStatus::Failed);
    EXPECT_EQ(unreachable.FailureReason.rfind("the update feed could not be fetched: ", 0), 0u)
        << unreachable.FailureReason;
}

// One limit covers the feed and its signature files together: a signature file
// that never comes ends the check, and no ".dsa" request starts after it.
TEST_F(AppCastUpdaterTest, OneTimeLimitCoversTheWholeCheck) {
    EXPECT_EQ(AppCastUpdaterOptions{}.CheckTimeout, 30s);
    Publish(Feed({Item("1.5.0")}));
    Server.Hold("/Velquist/appcast.xml.signature");
    Options.CheckTimeout = 1s;
    const auto result = AppCastUpdater(Options).CheckForUpdates();
    EXPECT_EQ(result.Status, UpdateCheckStatus::Failed);
    EXPECT_EQ(result.FailureReason, "the update check did not end within 1 s");
    EXPECT_TRUE(result.Updates.empty());
    EXPECT_EQ(Server.Requested(),
              (std::vector<std::string>{"/Velquist/appcast.xml", "/Velquist/appcast.xml.signature"}));
}

TEST_F(AppCastUpdaterTest, ABlankInstallerLinkIsOfferedAsItStands) {
    auto item = Item("1.5.0");
    item.Url = "";
    Publish(Feed({item}));
    const auto result = AppCastUpdater(Options).CheckForUpdates();
    ASSERT_EQ(result.Status, UpdateCheckStatus::UpdateAvailable);
    EXPECT_EQ(result.Updates.front().DownloadLink, "");
}

TEST_F(AppCastUpdaterTest, AnUnusablePublicKeyFailsEveryCheckAndInstallsNothing) {
    const std::string content = "installer bytes";
    const fs::path installer = Dir.Path() / "setup.exe";
    WriteFile(installer, content);
    Publish(Feed({Item("1.5.0", content)}));
    struct Case {
        std::string Key, Reason;
    };
    const std::string shortKey =
        updatetest::Base64(reinterpret_cast<const unsigned char*>("0123456789012345678901234567890"), 31);
    const Case cases[] = {
        {"", "no update key is configured"},
        {DeploymentSettings::PlaceholderUpdatePublicKey(), "no update key is configured"},
        {"not base64!", "the update key is not base64"},
        {shortKey, "the update key is 31 bytes long, not 32"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Key);
        auto options = Options;
        options.PublicKeyBase64 = c.Key;
        AppCastUpdater updater(options);
        const auto before = Server.Requested().size();
        const auto result = updater.CheckForUpdates();
        EXPECT_EQ(result.Status, UpdateCheckStatus::Failed);
        EXPECT_EQ(result.FailureReason, c.Reason);
        EXPECT_EQ(Server.Requested().size(), before) << "nothing is fetched without a key";
        AppCastItem item{"1.5.0", "", Keys.Sign(content), "windows", ""};
        EXPECT_NE(updater.Install(item, installer), InstallOutcome::HandedOff);
    }
    EXPECT_TRUE(Started.empty());
    EXPECT_EQ(CloseRequests, 0);
}

TEST_F(AppCastUpdaterTest, EarlierInstallersLeaveTheUpdatesFolderBeforeANewDownload) {
    const fs::path updates = AppCastUpdater::UpdatesFolder(Options.ProgramFolder);
    // Nothing to clear before the first download.
    AppCastUpdater::RemoveEarlierInstallers(updates, "1.6.0.exe");
    EXPECT_FALSE(fs::exists(updates));

    platform::CreatePrivateFolder(updates);
    WriteFile(Dir.Path() / "elsewhere.exe", "not in the folder");
    struct Entry {
        std::string Name;
        bool Stays;
    };
    const Entry entries[] = {
        {"1.4.0.exe", false},
        {"1.5.0.EXE", false},
        {"1.6.0.exe", false}, // a complete file of an earlier attempt is downloaded again
        {"1.5.0.exe.downloading", false},
        {"1.5.0.exe.downloading.aria2", false},
        {"1.6.0.exe.downloading", true}, // resumed by the engine
        {"1.6.0.exe.downloading.aria2", true},
        {AppCastUpdater::ScriptFileName, true},
        {"notes.txt", true},
    };
    for (const auto& entry : entries) WriteFile(updates / entry.Name, entry.Name);
    fs::create_directory(updates / "folder.exe");
    fs::create_symlink(Dir.Path() / "elsewhere.exe", updates / "link.exe");

    AppCastUpdater::RemoveEarlierInstallers(updates, "1.6.0.exe");
    for (const auto& entry : entries) EXPECT_EQ(fs::exists(updates / entry.Name), entry.Stays) << entry.Name;
    EXPECT_TRUE(fs::is_directory(updates / "folder.exe"));
    // The link goes, not what it points to.
    EXPECT_FALSE(fs::is_symlink(updates / "link.exe"));
    EXPECT_EQ(ReadFile(Dir.Path() / "elsewhere.exe"), "not in the folder");
}

TEST_F(AppCastUpdaterTest, TheInstallerIsVerifiedWholeBeforeAnyHandOff) {
    const std::string content = aria2test::Pattern(3 * 1024 * 1024 + 17);
    struct Case {
        std::string Name;
        bool Exists;
        bool Flip;
        InstallOutcome Expected;
    };
    const Case cases[] = {
        {"flipped byte", true, true, InstallOutcome::SignatureInvalid},
        {"missing", false, false, InstallOutcome::InstallerMissing},
        {"valid", true, false, InstallOutcome::HandedOff},
    };
    const fs::path updates = AppCastUpdater::UpdatesFolder(Options.ProgramFolder);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path installer = updates / "1.5.0.exe";
        fs::remove(installer);
        if (c.Exists) {
            std::string bytes = content;
            if (c.Flip) bytes[bytes.size() / 2] ^= 0x40;
            WriteFile(installer, bytes);
        }
        AppCastUpdater updater(Options);
        AppCastItem item{"1.5.0", "https://cdn.maker.test/x.exe", Keys.Sign(content), "windows", ""};
        EXPECT_EQ(updater.Install(item, installer), c.Expected);
        const bool handedOff = c.Expected == InstallOutcome::HandedOff;
        EXPECT_EQ(Started.size(), handedOff ? 1u : 0u);
        EXPECT_EQ(CloseRequests, handedOff ? 1 : 0);
    }
    ASSERT_EQ(Started.size(), 1u);
    const fs::path script = updates / AppCastUpdater::ScriptFileName;
    EXPECT_EQ(Started[0].FileName, fs::path("/bin/sh"));
    EXPECT_EQ(Started[0].Arguments, std::vector<std::string>{script.string()});
    EXPECT_EQ(Started[0].WorkingDirectory, updates);
    HandOffScriptInput input;
    input.ProcessId = 4242;
    input.Installer = updates / "1.5.0.exe";
    input.ProgramFolder = Options.ProgramFolder;
    input.Executable = Options.Executable;
    EXPECT_EQ(ReadFile(script), HandOffScript::BuildSh(input));
    struct stat info {};
    ASSERT_EQ(::stat(updates.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
}

TEST_F(AppCastUpdaterTest, EveryCheckRecordsTheUpdatersStateForTheUser) {
    Publish(Feed({Item("1.5.0")}));
    AppCastUpdater(Options).CheckForUpdates();
    using velquist::utils::RegistryUtil;
    const auto hive = platform::RegistryHive::CurrentUser;
    const std::string key = "Software\\Tervan\\Tervan App\\AppCastUpdater";
    RegistryUtil::RegistryData value;
    RegistryUtil::RegistryValueKind kind{};
    ASSERT_TRUE(RegistryUtil::TryGetValue(hive, key, "LastCheckTime", value, kind));
    const std::string when = std::get<std::string>(value);
    EXPECT_EQ(when.size(), 20u);
    EXPECT_EQ(when.back(), 'Z');
    ASSERT_TRUE(RegistryUtil::TryGetValue(hive, key, "PreviousVersionRun", value, kind));
    EXPECT_EQ(std::get<std::string>(value), "1.4.17.0");
    ASSERT_TRUE(RegistryUtil::TryGetValue(hive, key, "DidRunOnce", value, kind));
    EXPECT_EQ(std::get<std::int32_t>(value), 1);
    EXPECT_TRUE(RegistryUtil::ValueExists(hive, key, "SkipThisVersion"));
}

TEST_F(AppCastUpdaterTest, ChecksAreLoggedThroughTheUpdaterLogger) {
    Publish(Feed({Item("1.5.0")}));
    AppCastUpdater(Options).CheckForUpdates();
    const auto lines = velquist::testing::LoggedLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("The update feed offers version 1.5.0") != std::string::npos;
    }));
}

// ---------------------------------------------------------------- scripts

TEST(HandOffScriptTests, BatchScriptQuotesEveryPathForCmd) {
    HandOffScriptInput input;
    input.ProcessId = 5120;
    input.Installer = "C:\\Program Files\\A & B 100% $x 'q'\\Updates\\1.5.0.exe";
    input.ProgramFolder = "C:\\Program Files\\A & B 100% $x 'q'\\";
    input.Executable = "C:\\Program Files\\A & B 100% $x 'q'\\Velquist.exe";
    const std::string expected =
        "@echo off\r\n"
        "chcp 65001 >nul\r\n"
        "setlocal DisableDelayedExpansion\r\n"
        "set /a VQ_PASS=0\r\n"
        ":wait\r\n"
        "tasklist /FI \"PID eq 5120\" /NH 2>nul | find \" 5120 \" >nul || goto install\r\n"
        "set /a VQ_PASS+=1\r\n"
        "if %VQ_PASS% GEQ 90 goto end\r\n"
        "ping -n 2 127.0.0.1 >nul\r\n"
        "goto wait\r\n"
        ":install\r\n"
        "\"C:\\Program Files\\A & B 100%% $x 'q'\\Updates\\1.5.0.exe\" /VERYSILENT /SP- /SUPPRESSMSGBOXES "
        "/NORESTART /DIR=\"C:\\Program Files\\A & B 100%% $x 'q'\\\"\r\n"
        "cd /d \"C:\\Program Files\\A & B 100%% $x 'q'\\\"\r\n"
        "start \"\" \"C:\\Program Files\\A & B 100%% $x 'q'\\Velquist.exe\"\r\n"
        ":end\r\n"
        "endlocal\r\n";
    EXPECT_EQ(HandOffScript::BuildCmd(input), expected);
    input.WaitPasses = 3;
    EXPECT_NE(HandOffScript::BuildCmd(input).find("if %VQ_PASS% GEQ 3 goto end\r\n"), std::string::npos);
    EXPECT_THROW(HandOffScript::QuoteForCmd("C:\\a\"b"), platform::ArgumentError);
    EXPECT_THROW(HandOffScript::QuoteForCmd("C:\\a\r\nb"), platform::ArgumentError);
}

TEST(HandOffScriptTests, InstallerArgumentsKeepTheFolderWithItsTrailingSeparatorInQuotes) {
    EXPECT_EQ(HandOffScript::WindowsInstallerArguments("/opt/Velquist"),
              "/VERYSILENT /SP- /SUPPRESSMSGBOXES /NORESTART /DIR=\"/opt/Velquist/\"");
    EXPECT_EQ(
        HandOffScript::InstallerArgumentList("/opt/Velquist/"),
        (std::vector<std::string>{"/VERYSILENT", "/SP-", "/SUPPRESSMSGBOXES", "/NORESTART", "/DIR=/opt/Velquist/"}));
}

TEST(HandOffScriptTests, ShellScriptQuotesEveryPathForSh) {
    EXPECT_EQ(HandOffScript::QuoteForSh("a b"), "'a b'");
    EXPECT_EQ(HandOffScript::QuoteForSh("it's $HOME `x` \"q\" 100% & \\"), "'it'\\''s $HOME `x` \"q\" 100% & \\'");
    HandOffScriptInput input;
    input.ProcessId = 31;
    input.Installer = "/opt/it's/Updates/1.5.0.exe";
    input.ProgramFolder = "/opt/it's";
    input.Executable = "/opt/it's/Velquist";
    input.WaitPasses = 90;
    EXPECT_EQ(HandOffScript::BuildSh(input),
              "#!/bin/sh\n"
              "pid=31\n"
              "pass=0\n"
              "while kill -0 \"$pid\" 2>/dev/null; do\n"
              "    pass=$((pass + 1))\n"
              "    if [ \"$pass\" -ge 90 ]; then\n"
              "        exit 1\n"
              "    fi\n"
              "    sleep 1\n"
              "done\n"
              "'/opt/it'\\''s/Updates/1.5.0.exe' '/VERYSILENT' '/SP-' '/SUPPRESSMSGBOXES' '/NORESTART' "
              "'/DIR=/opt/it'\\''s/'\n"
              "cd '/opt/it'\\''s/' || exit 1\n"
              "exec '/opt/it'\\''s/Velquist'\n");
}

// ---------------------------------------------------------------- the hand-off, for real

namespace {

class HandOffTest : public AppCastUpdaterTest {
protected:
    void SetUp() override {
        AppCastUpdaterTest::SetUp();
        // A program folder whose name needs every kind of quoting.
        Program = Dir.Path() / "Velquist 100% & $HOME 'one' \"two\"";
        fs::create_directories(Program);
        Records = Dir.Path() / "records";
        fs::create_directories(Records);
        // The program started again: it records where it runs.
        WriteExecutable(Program / "Velquist", "#!/bin/sh\npwd > " + Quote(Records / "restarted") + "\n");
        Options.ProgramFolder = Program;
        Options.Executable = Program / "Velquist";
        Options.StartScript = nullptr; // the real detached start
        Options.WaitPasses = 3;
    }

    static std::string Quote(const fs::path& path) { return HandOffScript::QuoteForSh(path.string()); }
    static void WriteExecutable(const fs::path& path, const std::string& text) {
        WriteFile(path, text);
        fs::permissions(path, fs::perms::owner_all);
    }

    // A signed installer in the Updates folder that records its arguments,
    // whether the program was still running and the time.
    fs::path SignedInstaller(int programPid, std::string& signature) {
        const std::string text = "#!/bin/sh\n"
                                 "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > " +
                                 Quote(Records / "argv") +
                                 "\n"
                                 "if kill -0 " +
                                 std::to_string(programPid) +
                                 " 2>/dev/null; then echo running; "
                                 "else echo ended; fi > " +
                                 Quote(Records / "program") +
                                 "\n"
                                 "date +%s%N > " +
                                 Quote(Records / "installed-at") + "\n";
        const fs::path updates = AppCastUpdater::UpdatesFolder(Program);
        platform::CreatePrivateFolder(updates);
        const fs::path installer = updates / "1.5.0.exe";
        WriteFile(installer, text);
        signature = Keys.Sign(text);
        return installer;
    }

    static std::unique_ptr<platform::Process> StartProgram(const std::string& seconds) {
        platform::ProcessStartInfo info;
        info.FileName = "sleep";
        info.Arguments = {seconds};
        info.RedirectOutput = false;
        return platform::Process::Start(info);
    }

    fs::path Program;
    fs::path Records;
};

} // namespace

TEST_F(HandOffTest, InstallsAfterTheProgramEndedAndStartsItAgain) {
    auto program = StartProgram("1");
    Options.ProcessId = program->Id();
    Options.WaitPasses = 30;
    std::string signature;
    const fs::path installer = SignedInstaller(program->Id(), signature);
    AppCastUpdater updater(Options);
    AppCastItem item{"1.5.0", "", signature, "windows", ""};

    ASSERT_EQ(updater.Install(item, installer), InstallOutcome::HandedOff);
    EXPECT_EQ(CloseRequests, 1);
    // The stand-in program ends by itself; reaping it lets the script see that.
    program->WaitForExit();
    const auto endedAt =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // The file is there as soon as the shell has opened it for pwd's line:
    // wait for the line itself.
    std::string restarted;
    ASSERT_TRUE(aria2test::WaitUntil(
        [&] {
            restarted = ReadFile(Records / "restarted");
            return !restarted.empty() && restarted.back() == '\n';
        },
        20s));

    EXPECT_EQ(ReadFile(Records / "program"), "ended\n");
    EXPECT_EQ(ReadFile(Records / "argv"),
              "/VERYSILENT\n/SP-\n/SUPPRESSMSGBOXES\n/NORESTART\n/DIR=" + Program.string() + "/\n");
    const long long installedAt = std::stoll(ReadFile(Records / "installed-at"));
    EXPECT_LE(endedAt - 2'000'000'000LL, installedAt);
    // The program was started again from its folder.
    EXPECT_EQ(restarted, Program.string() + "\n");
}

TEST_F(HandOffTest, GivesUpWithoutInstallingWhenTheProgramNeverEnds) {
    auto program = StartProgram("60");
    Options.ProcessId = program->Id();
    Options.WaitPasses = 2;
    std::string signature;
    const fs::path installer = SignedInstaller(program->Id(), signature);
    AppCastUpdater updater(Options);
    ASSERT_EQ(updater.Install({"1.5.0", "", signature, "windows", ""}, installer), InstallOutcome::HandedOff);

    // The script is not our child: find it by its command line and wait for its end.
    const fs::path script = AppCastUpdater::UpdatesFolder(Program) / AppCastUpdater::ScriptFileName;
    auto scriptRunning = [&] {
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            std::string command = ReadFile(entry.path() / "cmdline");
            std::replace(command.begin(), command.end(), '\0', ' ');
            if (command.find(script.string()) != std::string::npos) return true;
        }
        return false;
    };
    ASSERT_TRUE(aria2test::WaitUntil([&] { return !scriptRunning(); }, 20s));
    EXPECT_FALSE(fs::exists(Records / "argv")) << "the installer ran";
    EXPECT_FALSE(fs::exists(Records / "restarted"));
    EXPECT_FALSE(program->HasExited());
    program->Kill();
    program->WaitForExit();
}
