// One whole download through the runner, as the pages use it.
#include <gtest/gtest.h>

#include <velquist/platform/Errors.h>

#include <signal.h>

#include "Aria2TestSupport.h"
#include "ProxyListener.h"
#include "TestLog.h"
#include "velquist/core/Utils/Aria2DownloadRunner.h"
#include "velquist/core/Utils/UrlForLog.h"

using namespace aria2test;
using velquist::utils::Aria2DownloadRunner;
using velquist::utils::Aria2NotFoundError;
using velquist::utils::Aria2Progress;
using velquist::utils::DownloadRunOptions;
using velquist::utils::DownloadTransferError;
using velquist::utils::DownloadUrlRefusedError;
namespace platform = velquist::platform;

namespace {

class DownloadRunnerTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Program = _dir.Path() / "program";
        Options.ProgramFolder = Program;
        Options.DownloadDir = _dir.Path() / "downloads";
        Options.RpcPort = FreePort();
        Options.PollInterval = 200ms;
        Options.OnProgress = [this](const Aria2Progress& p) { Events.push_back("progress " + p.Status); };
        Options.OnEngineReady = [this] { Events.push_back("ready"); };
        Options.AllowedHosts = {"cdn.maker.test", "storage.test", "127.0.0.1"};
    }

    // The text of the error nested in a transfer error.
    static std::string NestedMessage(const DownloadTransferError& e) {
        try {
            e.rethrow_nested();
        } catch (const std::exception& nested) {
            return nested.what();
        }
        return "nothing nested";
    }

    TempDir _dir;
    fs::path Program;
    DownloadRunOptions Options;
    std::vector<std::string> Events;
    FileServer Files;
};

} // namespace

TEST(DownloadRunnerPathTests, EngineLiesInTheExeFolder) {
    EXPECT_EQ(Aria2DownloadRunner::EnginePath("/opt/velquist"), fs::path("/opt/velquist/EXE/aria2c"));
    EXPECT_EQ(Aria2DownloadRunner::UpdatePort, 26801);
    EXPECT_EQ(Aria2DownloadRunner::DriverPort, 6800);
}

TEST_F(DownloadRunnerTest, RunsAWholeDownloadAndEndsTheEngine) {
    MakeProgramFolderWithEngine(Program);
    const std::string content = Pattern(1536 * 1024);
    Files.AddFile("/Driver/driver.exe", content);
    Options.Request.Url = Files.Url("/Driver/driver.exe");
    Options.Request.OutFileName = "driver.exe";

    const std::string gid = Aria2DownloadRunner::Run(Options);
    EXPECT_EQ(gid.size(), 16u);
    EXPECT_TRUE(ReadFile(Options.DownloadDir / "driver.exe") == content);
    ASSERT_GE(Events.size(), 2u);
    EXPECT_EQ(Events.front(), "ready");
    EXPECT_EQ(Events.back(), "progress complete");
    // No engine outlives its download.
    EXPECT_TRUE(LiveChildrenNamed("aria2c").empty());
}

TEST_F(DownloadRunnerTest, EngineFailuresComeAsTheyAre) {
    {
        SCOPED_TRACE("no engine file");
        Options.Request.Url = "http://127.0.0.1:1/x";
        EXPECT_THROW(Aria2DownloadRunner::Run(Options), Aria2NotFoundError);
    }
    {
        SCOPED_TRACE("the engine does not answer");
        fs::create_directories(Program / "EXE");
        MakeFakeEngine(Program, "sleep 30");
        Options.ReadyTimeout = 500ms;
        EXPECT_THROW(Aria2DownloadRunner::Run(Options), platform::TimeoutError);
        EXPECT_TRUE(WaitUntil([] { return LiveChildrenNamed("aria2c").empty(); }, 2000ms));
    }
    EXPECT_TRUE(Events.empty());
}

TEST_F(DownloadRunnerTest, FailuresAfterTheEngineAnsweredAreTransferErrors) {
    MakeProgramFolderWithEngine(Program);
    Options.Request.Url = Files.Url("/missing.zip");
    Options.Request.OutFileName = "missing.zip";
    try {
        Aria2DownloadRunner::Run(Options);
        ADD_FAILURE() << "no error";
    } catch (const DownloadTransferError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Download error (gid=", 0), 0u) << e.what();
        EXPECT_THROW(e.rethrow_nested(), platform::InvalidOperationError);
    }
    EXPECT_EQ(Events.front(), "ready");

    Events.clear();
    Options.Request.OutFileName = "../outside.zip";
    EXPECT_THROW(Aria2DownloadRunner::Run(Options), DownloadTransferError);
    EXPECT_FALSE(fs::exists(Options.DownloadDir.parent_path() / "outside.zip"));
}

TEST_F(DownloadRunnerTest, CancellationStaysACancellation) {
    MakeProgramFolderWithEngine(Program);
    Files.AddSlowFile("/slow.bin", Pattern(4 * 1024 * 1024), 16 * 1024, 100ms);
    Options.Request.Url = Files.Url("/slow.bin");
    Options.Request.OutFileName = "slow.bin";
    std::stop_source source;
    Options.OnProgress = [&](const Aria2Progress&) { source.request_stop(); };
    EXPECT_THROW(Aria2DownloadRunner::Run(Options, source.get_token()), platform::OperationCanceledError);
    EXPECT_TRUE(LiveChildrenNamed("aria2c").empty());
    EXPECT_FALSE(fs::exists(Options.DownloadDir / "slow.bin"));
}

TEST(DownloadUrlPolicyTests, HttpsToTheAllowedHostsAndPlainHttpOnlyToANamedLoopbackHost) {
    const std::vector<std::string> allowed{
        "cdn.maker.test", "Storage.Test", "download.vendor.test", "127.0.0.1", "localhost", "::1", ""};
    struct Case {
        const char* url;
        const char* reason; // nullptr: fetched
    };
    const Case cases[] = {
        {"https://cdn.maker.test/Velquist/setup.exe", nullptr},
        {"HTTPS://CDN.Maker.Test/Velquist/setup.exe", nullptr},
        {"https://cdn.maker.test:8443/a.zip?x=1#top", nullptr},
        {"https://cdn.maker.test", nullptr},
        {"https://rezudeziradoz.s3.us-east-1.storage.test/Driver/a.zip?X-Amz-Signature=abc", nullptr},
        {"https://us.download.vendor.test/drivers/1.exe", nullptr},
        {"https://download.vendor.test/drivers/1.exe", nullptr},
        {"https://evilcdn.maker.test/a.zip", "the host is not one of the allowed download hosts"},
        {"https://cdn.maker.test.evil.example/a.zip", "the host is not one of the allowed download hosts"},
        {"https://maker.test/a.zip", "the host is not one of the allowed download hosts"},
        {"https://example.invalid/a.zip", "the host is not one of the allowed download hosts"},
        {"https://cdn.maker.test./a.zip", "not a valid host"},
        {"https://cdn..maker.test/a.zip", "not a valid host"},
        {"https://cdn.maker.test:99999/a.zip", "not a valid port"},
        {"https://cdn.maker.test:/a.zip", "not a valid port"},
        {"https://cdn.maker.test:8x/a.zip", "not a valid port"},
        {"https://user:pw@cdn.maker.test/a.zip", "user information in a URL is not allowed"},
        {"https://evil.example@cdn.maker.test/a.zip", "user information in a URL is not allowed"},
        {"https://evil.example\\@cdn.maker.test/a.zip", "the URL holds blanks, control characters or backslashes"},
        {"https://cdn.maker.test/a b.zip", "the URL holds blanks, control characters or backslashes"},
        {"https://cdn.maker.test/a.zip\n", "the URL holds blanks, control characters or backslashes"},
        {"http://cdn.maker.test/a.zip", "plain http is only allowed to a loopback host of the allowed download hosts"},
        {"http://127.0.0.1:8080/a.zip", nullptr},
        {"http://LOCALHOST:8080/a.zip", nullptr},
        {"http://[::1]:8080/a.zip", nullptr},
        {"http://127.0.0.2:8080/a.zip", "plain http is only allowed to a loopback host of the allowed download hosts"},
        {"http://10.0.0.1/a.zip", "plain http is only allowed to a loopback host of the allowed download hosts"},
        {"ftp://cdn.maker.test/a.zip", "only https downloads are allowed"},
        {"file:///etc/passwd", "only https downloads are allowed"},
        {"cdn.maker.test/a.zip", "not an absolute URL"},
        {"", "no URL"},
        {"   ", "no URL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const auto reason = Aria2DownloadRunner::RefusalReason(c.url, allowed);
        if (c.reason) {
            EXPECT_EQ(reason.value_or("fetched"), c.reason);
        } else {
            EXPECT_EQ(reason, std::nullopt);
        }
    }
    // A blank entry allows nothing, and an empty list refuses everything.
    EXPECT_NE(Aria2DownloadRunner::RefusalReason("https://x.test/a", {"", " "}), std::nullopt);
    EXPECT_NE(Aria2DownloadRunner::RefusalReason("https://cdn.maker.test/a.zip", {}), std::nullopt);
}

// An entry allows its host and every host under it, so it must name more than
// a top-level domain; only loopback hosts go without a dot.
TEST(DownloadUrlPolicyTests, AllowedHostEntries) {
    struct Case {
        std::vector<std::string> allowed;
        const char* url;
        bool fetched;
    };
    const Case cases[] = {
        {{}, "https://example.com/a.zip", false},
        {{"com"}, "https://example.com/a.zip", false},
        {{"com"}, "https://com/a.zip", false},
        {{"COM", "test"}, "https://cdn.maker.test/a.zip", false},
        {{"com", "example.com"}, "https://cdn.example.com/a.zip", true},
        {{"example.com"}, "https://example.com/a.zip", true},
        {{"Example.COM"}, "https://cdn.example.com/a.zip", true},
        {{"example.com"}, "https://badexample.com/a.zip", false},
        {{"example.com."}, "https://cdn.example.com/a.zip", false},
        {{".example.com"}, "https://cdn.example.com/a.zip", false},
        {{"127.0.0.1"}, "http://127.0.0.1:8080/a.zip", true},
        {{"127.0.0.1"}, "https://127.0.0.1/a.zip", true},
        {{"localhost"}, "http://localhost:8080/a.zip", true},
        {{"LocalHost"}, "https://localhost/a.zip", true},
        {{"::1"}, "http://[::1]:8080/a.zip", true},
        {{"intranet"}, "https://intranet/a.zip", false},
        {{"1"}, "https://127.0.0.1/a.zip", false},
    };
    for (const Case& c : cases) {
        std::string list;
        for (const auto& entry : c.allowed) list += "\"" + entry + "\" ";
        SCOPED_TRACE(list + c.url);
        EXPECT_EQ(!Aria2DownloadRunner::RefusalReason(c.url, c.allowed).has_value(), c.fetched);
    }
}

TEST(DownloadUrlPolicyTests, UrlsAreLoggedWithoutQueryFragmentOrUserInformation) {
    EXPECT_EQ(Aria2DownloadRunner::UrlForLog("https://b.s3.us-east-1.storage.test/Driver/a.zip?X-Amz-Credential=AK"
                                             "&X-Amz-Signature=abc"),
              "https://b.s3.us-east-1.storage.test/Driver/a.zip");
    EXPECT_EQ(Aria2DownloadRunner::UrlForLog("https://user:pw@cdn.maker.test/a.zip#x"), "https://cdn.maker.test/a.zip");
    EXPECT_EQ(Aria2DownloadRunner::UrlForLog("https://cdn.maker.test/a\nb"), "https://cdn.maker.test/a?b");
    EXPECT_EQ(Aria2DownloadRunner::UrlForLog(std::string(400, 'x')), std::string(300, 'x') + "...");
}

TEST(DownloadUrlPolicyTests, UrlsInsideATextAreShownWithoutQueryFragmentOrUserInformation) {
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"CUID#13 - Redirect to https://u:pw@b.s3.us-east-1.storage.test/a.zip?X-Amz-Signature=abc failed. It may "
         "not be a valid URI.",
         "CUID#13 - Redirect to https://b.s3.us-east-1.storage.test/a.zip failed. It may not be a valid URI."},
        {"URI=http://h.test/a?x=1 and URI=ftp://h.test/b#frag\tend", "URI=http://h.test/a and URI=ftp://h.test/b\tend"},
        {"x(http://h.test/p?sig)\nnext", "x(http://h.test/p\nnext"},
        {"trailing https://h.test/a?b", "trailing https://h.test/a"},
        {"://h.test/a?b", "://h.test/a"},
        {"1http://h.test/?q", "1http://h.test/"},
        {"Resource not found", "Resource not found"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(velquist::utils::UrlsInTextForLog(c.text), c.shown);
    }
}

// A refused URL is a failed transfer (so a backup URL is still tried), with a
// clear error and a log line that leaves out the query; no engine starts.
TEST_F(DownloadRunnerTest, RefusedUrlsAreTransferErrorsAndStartNoEngine) {
    velquist::testing::TestProgramFolder();
    MakeProgramFolderWithEngine(Program);
    Files.AddFile("/a.zip", Pattern(1024));
    const std::string port = std::to_string(FreePort());
    struct Case {
        std::string url;
        std::string shown;
        std::string reason;
    };
    const Case cases[] = {
        {"https://evil.example/Driver/a.zip?X-Amz-Signature=sig0001", "https://evil.example/Driver/a.zip",
         "the host is not one of the allowed download hosts"},
        {"http://cdn.maker.test/Driver/a.zip?X-Amz-Signature=sig0002", "http://cdn.maker.test/Driver/a.zip",
         "plain http is only allowed to a loopback host of the allowed download hosts"},
        {"http://localhost:" + port + "/a.zip?token=sig0003", "http://localhost:" + port + "/a.zip",
         "plain http is only allowed to a loopback host of the allowed download hosts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const auto mark = velquist::testing::MarkLog();
        Options.Request.Url = c.url;
        Options.Request.OutFileName = "a.zip";
        const std::string expected = "Download URL refused (" + c.reason + "): " + c.shown;
        try {
            Aria2DownloadRunner::Run(Options);
            ADD_FAILURE() << "no error";
        } catch (const DownloadTransferError& e) {
            EXPECT_EQ(std::string(e.what()), expected);
            EXPECT_EQ(NestedMessage(e), expected);
            EXPECT_THROW(e.rethrow_nested(), DownloadUrlRefusedError);
        }
        const auto lines = mark.LinesWith(c.shown);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("Download URL refused (" + c.reason + "): " + c.shown), std::string::npos) << lines[0];
        EXPECT_EQ(lines[0].find("sig000"), std::string::npos) << lines[0];
    }
    EXPECT_TRUE(Events.empty());
    EXPECT_TRUE(SecretFiles().empty());
    EXPECT_TRUE(Files.Ranges().empty());
    EXPECT_FALSE(fs::exists(Options.DownloadDir / "a.zip"));
}

// The engine's RPC carries its secret and the (pre-signed) URLs: it never goes
// through the proxy the environment names, and neither does the engine's own
// fetch from a loopback server.
TEST_F(DownloadRunnerTest, TheRpcNeverGoesThroughAProxy) {
    MakeProgramFolderWithEngine(Program);
    const std::string content = Pattern(1024 * 1024 + 3);
    Files.AddFile("/Driver/driver.exe", content);
    proxytest::ProxyListener proxy;
    proxytest::ProxyEnvironment environment(proxy.Url());
    Options.Request.Url = Files.Url("/Driver/driver.exe?X-Amz-Signature=abc");
    Options.Request.OutFileName = "driver.exe";

    EXPECT_NO_THROW(Aria2DownloadRunner::Run(Options));
    EXPECT_TRUE(ReadFile(Options.DownloadDir / "driver.exe") == content);
    EXPECT_EQ(proxy.Connections(), 0);
    EXPECT_TRUE(proxy.RequestLines().empty());
}

// After an interrupted run the engine cannot resume the partial when the
// server's file changed size, or when the server ignores Range and sends the
// whole file with status 200 (the engine's error 8, "Invalid range header").
// The partial goes with that failure, and the next attempt fetches the file
// whole. The interrupted run ends the engine with SIGTERM, and the engine saves
// the blocks it has done as it ends; the runner's clean-up would kill it hard
// meanwhile and leave a control file that records nothing done, which a fresh
// start rightly replaces, so the progress callback holds the runner until the
// engine has ended by itself.
TEST_F(DownloadRunnerTest, APartialThatCannotBeResumedGivesWayToAFreshStart) {
    MakeProgramFolderWithEngine(Program);
    const std::string before = Pattern(3 * 1024 * 1024, 31);
    struct Case {
        const char* name;
        std::string after;
        bool answersRanges;
        const char* errorCode;
    };
    const Case cases[] = {
        {"the file changed size", Pattern(2 * 1024 * 1024 + 777, 32), true, "errorCode="},
        {"the server ignores Range", before, false, "errorCode=8 "},
    };
    Options.Request.Url = Files.Url("/driver.exe");
    Options.Request.OutFileName = "driver.exe";
    const fs::path partial = Options.DownloadDir / "driver.exe.downloading";
    const fs::path control = Options.DownloadDir / "driver.exe.downloading.aria2";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Files.ServeFile("/driver.exe", before, 16 * 1024, 50ms);
        {
            SCOPED_TRACE("an interrupted run");
            bool stopped = false;
            bool ended = false;
            Options.OnProgress = [&](const Aria2Progress& p) {
                if (!stopped && p.CompletedBytes > 0) {
                    for (const int pid : LiveChildrenNamed("aria2c")) ::kill(pid, SIGTERM);
                    stopped = true;
                    ended = WaitUntil([] { return LiveChildrenNamed("aria2c").empty(); }, 60s);
                }
            };
            EXPECT_THROW(Aria2DownloadRunner::Run(Options), DownloadTransferError);
            ASSERT_TRUE(stopped);
            ASSERT_TRUE(ended) << "the engine did not end after SIGTERM";
            ASSERT_TRUE(fs::exists(partial));
            ASSERT_TRUE(fs::exists(control));
            ASSERT_GT(DoneBlocksInControlFile(control).value_or(0), 0u) << "the control file records nothing done";
        }
        Files.ServeFile("/driver.exe", c.after, 0, 0ms, c.answersRanges);
        Options.OnProgress = [](const Aria2Progress&) {};
        {
            SCOPED_TRACE("the engine gives up on the partial");
            try {
                Aria2DownloadRunner::Run(Options);
                ADD_FAILURE() << "no error";
            } catch (const DownloadTransferError& e) {
                const std::string message = e.what();
                EXPECT_EQ(message.rfind("Download error (gid=", 0), 0u) << message;
                EXPECT_NE(message.find(c.errorCode), std::string::npos) << message;
                EXPECT_NE(message.find("(the partial file could not be resumed and was removed; the next attempt "
                                       "starts afresh)"),
                          std::string::npos)
                    << message;
            }
            EXPECT_FALSE(fs::exists(partial));
            EXPECT_FALSE(fs::exists(control));
            EXPECT_FALSE(fs::exists(Options.DownloadDir / "driver.exe"));
        }
        {
            SCOPED_TRACE("the next attempt");
            EXPECT_NO_THROW(Aria2DownloadRunner::Run(Options));
            EXPECT_TRUE(ReadFile(Options.DownloadDir / "driver.exe") == c.after);
        }
        fs::remove(Options.DownloadDir / "driver.exe");
    }
}

// The engine quotes a redirect target it cannot follow in its error text; the
// error, which the pages log, shows it without user information and query.
TEST_F(DownloadRunnerTest, EngineErrorsShowUrlsWithoutTheirQuery) {
    MakeProgramFolderWithEngine(Program);
    Files.AddRedirect("/Driver/a.zip", "gopher://user:pw0001@storage.test/Driver/a.zip?X-Amz-Signature=sig0001#f");
    Options.Request.Url = Files.Url("/Driver/a.zip");
    Options.Request.OutFileName = "a.zip";
    try {
        Aria2DownloadRunner::Run(Options);
        ADD_FAILURE() << "no error";
    } catch (const DownloadTransferError& e) {
        for (const std::string& message : {std::string(e.what()), NestedMessage(e)}) {
            EXPECT_NE(message.find("Redirect to gopher://storage.test/Driver/a.zip failed."), std::string::npos)
                << message;
            EXPECT_EQ(message.find("sig0001"), std::string::npos) << message;
            EXPECT_EQ(message.find("pw0001"), std::string::npos) << message;
        }
    }
    EXPECT_FALSE(fs::exists(Options.DownloadDir / "a.zip"));
}

// A responder on the port that answers every call as an engine would is not
// our engine, even when it names our configuration file (it finds it in the
// temporary folder, which anyone can list): the runner stops before adding
// anything, and the failure is the engine's (no backup URL would fare better
// on that port).
TEST_F(DownloadRunnerTest, AResponderThatAnswersEverythingGetsNothing) {
    MakeProgramFolderWithEngine(Program);
    Files.AddFile("/a.zip", Pattern(1024));
    WriteFile(Options.DownloadDir / "earlier.exe", "an earlier download");
    FakeRpcServer responder(Options.RpcPort, [this](const nlohmann::json& req) -> FakeRpcServer::Answer {
        const std::string method = req.value("method", "");
        if (method == "aria2.getVersion") return {200, Version(req)};
        if (method == "aria2.getGlobalOption") {
            const auto files = SecretFiles();
            return {200, GlobalOptions(req, files.empty() ? "/root/.aria2/aria2.conf" : files.front().string())};
        }
        if (method == "aria2.addUri") return {200, Reply(req, "0123456789abcdef")};
        if (method == "aria2.getFiles") {
            return {200, Reply(req, nlohmann::json::array({{{"path", (Options.DownloadDir / "earlier.exe").string()},
                                                            {"selected", "true"}}}))};
        }
        return {200, Status(req, "complete", "1024", "1024")};
    });
    Options.Request.Url = Files.Url("/a.zip?X-Amz-Signature=abc");
    Options.Request.OutFileName = "a.zip";
    EXPECT_THROW(Aria2DownloadRunner::Run(Options), velquist::utils::Aria2PortTakenError);
    const auto methods = responder.Methods();
    EXPECT_EQ(std::count(methods.begin(), methods.end(), "aria2.addUri"), 0);
    for (const auto& request : responder.Requests()) {
        EXPECT_EQ(request.dump().find("a.zip"), std::string::npos) << "the URL reached the responder";
    }
    EXPECT_TRUE(Events.empty());
    EXPECT_FALSE(fs::exists(Options.DownloadDir / "a.zip"));
    EXPECT_EQ(ReadFile(Options.DownloadDir / "earlier.exe"), "an earlier download");
}
