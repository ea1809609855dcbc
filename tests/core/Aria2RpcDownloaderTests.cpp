// The download client against a scripted JSON-RPC endpoint and a stand-in
// engine (a shell script), so every reply and timing can be chosen.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

#include <velquist/platform/Errors.h>

#include "Aria2TestSupport.h"
#include "velquist/core/Utils/Aria2RpcDownloader.h"

using namespace aria2test;
using velquist::utils::Aria2NotFoundError;
using velquist::utils::Aria2Progress;
using velquist::utils::Aria2RpcDownloader;
using velquist::utils::DownloadRequest;
namespace platform = velquist::platform;
using Clock = std::chrono::steady_clock;

namespace {

using aria2test::Request;

template <typename TError, typename TCall>
std::string MessageOf(TCall call) {
    try {
        call();
    } catch (const TError& e) {
        return e.what();
    } catch (...) {
        try {
            throw;
        } catch (const std::exception& e) {
            return std::string("wrong error: ") + e.what();
        } catch (...) {
            return "wrong error";
        }
    }
    return "no error";
}

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

class FakeEngineTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        fs::create_directories(_dir.Path() / "program" / "EXE");
        Engine = MakeFakeEngine(_dir.Path() / "program", "sleep 30");
        Downloads = _dir.Path() / "downloads";
        Port = FreePort();
    }

    // The answers of the client's own engine to the readiness wait.
    std::optional<std::string> Readiness(const nlohmann::json& req) const {
        return ReadinessReply(req, [this] { return ConfPath(); });
    }

    // A server that answers like the client's own engine: the readiness
    // wait, addUri (creating the output file "<out>" as the engine does, with
    // the text "fresh bytes"), getFiles with that file, and tellStatus with
    // `onStatus`.
    FakeRpcServer::Script Engine_(std::function<FakeRpcServer::Answer(const nlohmann::json&)> onStatus) {
        auto out = std::make_shared<std::string>();
        return [this, onStatus, out](const nlohmann::json& req) -> FakeRpcServer::Answer {
            const std::string method = req.value("method", "");
            if (auto reply = Readiness(req)) return {200, *reply};
            if (method == "aria2.addUri") {
                *out = req["params"][2].value("out", "");
                if (!out->empty()) WriteFile(Downloads / *out, "fresh bytes");
                return {200, Reply(req, "gid1")};
            }
            if (method == "aria2.getFiles") {
                return {200, Reply(req, nlohmann::json::array({{{"index", "1"},
                                                                {"path", (Downloads / *out).string()},
                                                                {"length", "11"},
                                                                {"completedLength", "11"},
                                                                {"selected", "true"},
                                                                {"uris", nlohmann::json::array()}}}))};
            }
            return onStatus(req);
        };
    }

    fs::path Engine;
    fs::path Downloads;
    int Port = 0;
    TempDir _dir;
};

const auto Ignore = [](const Aria2Progress&) {};

} // namespace

TEST(Aria2RpcDownloaderConstructionTests, RefusesBlankAndMissingEngine) {
    for (const char* blank : {"", "   "}) {
        EXPECT_NE(MessageOf<platform::ArgumentError>([&] { Aria2RpcDownloader d(blank); }).find("aria2cPath"),
                  std::string::npos);
    }
    TempDir dir;
    for (const fs::path& missing : {dir.Path() / "EXE" / "aria2c", dir.Path()}) {
        try {
            Aria2RpcDownloader d(missing);
            ADD_FAILURE() << "no error";
        } catch (const platform::FileNotFoundError& e) {
            EXPECT_STREQ(e.what(), "aria2c.exe not found");
            EXPECT_EQ(e.Path(), missing.string());
            EXPECT_NE(dynamic_cast<const Aria2NotFoundError*>(&e), nullptr);
        }
    }
}

TEST_F(FakeEngineTest, ReadinessProbesFromId1000UntilTheEngineAnswers) {
    // The engine's RPC comes up a while after the start: the first probes find nothing.
    std::optional<FakeRpcServer> server;
    Aria2RpcDownloader downloader(Engine, Port);
    downloader.StartAria2c(Downloads);
    EXPECT_TRUE(fs::is_directory(Downloads));

    // The secret reaches the engine through a file only this user can read.
    const auto files = SecretFiles();
    ASSERT_EQ(files.size(), 1u);
    struct stat info {};
    ASSERT_EQ(::stat(files[0].c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string conf = ReadFile(files[0]);
    ASSERT_EQ(conf.rfind("rpc-secret=", 0), 0u);
    const std::string secret = conf.substr(11, conf.find('\n') - 11);
    EXPECT_EQ(secret.size(), 64u);
    // The value that proves the engine read this file.
    const std::string proof = ConfValue(files[0], "peer-agent");
    EXPECT_EQ(proof.size(), 32u);
    EXPECT_EQ(proof.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(conf, "rpc-secret=" + secret + "\npeer-agent=" + proof + "\n");

    ASSERT_TRUE(WaitUntil([] { return !LiveChildrenNamed("aria2c").empty(); }));
    const std::string commandLine = CommandLineOf(LiveChildrenNamed("aria2c").front());
    EXPECT_EQ(commandLine.find(secret), std::string::npos);
    EXPECT_EQ(commandLine.find(proof), std::string::npos);
    EXPECT_EQ(commandLine.find("peer-agent"), std::string::npos);
    EXPECT_EQ(commandLine.find("--rpc-secret"), std::string::npos);
    EXPECT_EQ(commandLine.find("--rpc-allow-origin-all"), std::string::npos);
    for (const std::string& expected : std::vector<std::string>{
             "--enable-rpc ", "--rpc-listen-all=false ", "--rpc-listen-port=" + std::to_string(Port) + " ",
             "--conf-path=" + files[0].string() + " ", "--check-certificate=true ", "--continue=true ",
             "--dir=" + Downloads.string() + " ", "--log-level=notice ", "--max-connection-per-server=4 ", "--split=4 ",
             "--min-split-size=1M ", "--log=- "}) {
        EXPECT_NE(commandLine.find(expected), std::string::npos) << expected << " in " << commandLine;
    }

    EXPECT_NE(commandLine.find("--no-proxy=localhost,127.0.0.1,::1"), std::string::npos) << commandLine;

    const std::string confPath = files[0].string();
    std::jthread late([&] {
        std::this_thread::sleep_for(600ms);
        server.emplace(Port, [&](const nlohmann::json& req) -> FakeRpcServer::Answer {
            return {200, *ReadinessReply(req, [&] { return confPath; })};
        });
    });
    downloader.WaitForRpcReadyAsync(5s);
    late.join();
    EXPECT_TRUE(SecretFiles().empty());

    // The probe that found the engine, then the check that it is ours.
    const auto requests = server->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["method"], "aria2.getVersion");
    EXPECT_GT(requests[0]["id"].get<int>(), 1000); // earlier probes went unanswered
    EXPECT_EQ(requests[1]["method"], "aria2.getGlobalOption");
    EXPECT_EQ(requests[1]["id"], requests[0]["id"].get<int>() + 1);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i]["params"], nlohmann::json::array({"token:" + secret}));
        EXPECT_EQ(requests[i].dump().find(proof), std::string::npos) << "no request of ours carries the proof";
        EXPECT_EQ(server->ContentTypes()[i], "application/json");
        EXPECT_EQ(server->Accepts()[i], "application/json");
    }
}

// Whatever answers on the port before our engine does is not our engine:
// another user's aria2c without a secret, one with a secret, any web server,
// a responder that answers every call. The wait fails at once and nothing is
// ever added to it.
TEST_F(FakeEngineTest, AnythingButOurOwnEngineOnThePortIsRefused) {
    struct Case {
        const char* name;
        std::function<FakeRpcServer::Answer(const nlohmann::json&, const std::string& ourConf)> answer;
    };
    const Case cases[] = {
        {"answers every call",
         [](const nlohmann::json& req, const std::string&) -> FakeRpcServer::Answer {
             const std::string method = req.value("method", "");
             if (method == "aria2.getVersion") return {200, Version(req)};
             if (method == "aria2.getGlobalOption") return {200, GlobalOptions(req, "/home/other/.aria2/aria2.conf")};
             if (method == "aria2.addUri") return {200, Reply(req, "0123456789abcdef")};
             return {200, Status(req, "complete", "100", "100")};
         }},
        {"answers every call with the same result",
         [](const nlohmann::json& req, const std::string&) -> FakeRpcServer::Answer {
             return {200, Reply(req, {{"version", "1.36.0"}, {"status", "complete"}})};
         }},
        {"a configuration file of the same name elsewhere",
         [](const nlohmann::json& req, const std::string& ourConf) -> FakeRpcServer::Answer {
             return {200, *ReadinessReply(req, [&] { return "/elsewhere/" + fs::path(ourConf).filename().string(); })};
         }},
        // The path of our configuration file is no secret: it stands on the
        // engine's command line and in a folder anyone can list.
        {"knows our configuration file from the engine's command line and answers every call",
         [](const nlohmann::json& req, const std::string&) -> FakeRpcServer::Answer {
             const std::string method = req.value("method", "");
             if (method == "aria2.getVersion") return {200, Version(req)};
             if (method == "aria2.getGlobalOption") return {200, GlobalOptions(req, ConfPathFromProc())};
             if (method == "aria2.addUri") return {200, Reply(req, "0123456789abcdef")};
             if (method == "aria2.getFiles") {
                 return {200,
                         Reply(req, nlohmann::json::array({{{"path", "/tmp/earlier.exe"}, {"selected", "true"}}}))};
             }
             return {200, Status(req, "complete", "100", "100")};
         }},
        {"knows our configuration file and reports the secret as the proof",
         [](const nlohmann::json& req, const std::string& ourConf) -> FakeRpcServer::Answer {
             if (req.value("method", "") == "aria2.getVersion") return {200, Version(req)};
             const std::string token = req["params"][0].get<std::string>();
             return {200, GlobalOptions(req, ourConf, token.substr(6))};
         }},
        {"global options with an error",
         [](const nlohmann::json& req, const std::string&) -> FakeRpcServer::Answer {
             if (req.value("method", "") == "aria2.getVersion") return {200, Version(req)};
             return {400, ErrorReply(req, 1, "Unauthorized")};
         }},
        {"an engine with a secret of its own",
         [](const nlohmann::json& req, const std::string&) -> FakeRpcServer::Answer {
             return {400, ErrorReply(req, 1, "Unauthorized")};
         }},
        {"a web server",
         [](const nlohmann::json&, const std::string&) -> FakeRpcServer::Answer {
             return {404, "Not Found"};
         }},
        {"an HTML page",
         [](const nlohmann::json&, const std::string&) -> FakeRpcServer::Answer {
             return {200, "<html></html>"};
         }},
        {"a JSON null",
         [](const nlohmann::json&, const std::string&) -> FakeRpcServer::Answer {
             return {200, "null"};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string ourConf;
        FakeRpcServer server(Port, [&](const nlohmann::json& req) { return c.answer(req, ourConf); });
        Aria2RpcDownloader downloader(Engine, Port);
        downloader.StartAria2c(Downloads);
        ourConf = ConfPath();
        ASSERT_TRUE(WaitUntil([&] { return ConfPathFromProc() == ourConf; }));
        try {
            downloader.WaitForRpcReadyAsync(5s);
            ADD_FAILURE() << "no error";
        } catch (const velquist::utils::Aria2PortTakenError& e) {
            EXPECT_EQ(e.Port(), Port);
            EXPECT_EQ(std::string(e.what()), "Another program answers on the download engine's RPC port " +
                                                 std::to_string(Port) +
                                                 "; the engine this client started is not the one listening there.");
        }
        EXPECT_THROW(downloader.AddAndMonitorAsync(Request("http://127.0.0.1:1/x", "x"), Ignore, 50ms),
                     platform::InvalidOperationError)
            << "the client refuses to add anything once the port was found taken";
        const auto methods = server.Methods();
        EXPECT_EQ(std::count(methods.begin(), methods.end(), "aria2.addUri"), 0);
        EXPECT_LE(methods.size(), 2u);
    }
}

TEST_F(FakeEngineTest, ReadinessTimesOut) {
    struct Case {
        std::chrono::milliseconds timeout;
        std::string written;
    };
    for (const Case& c : {Case{1000ms, "00:00:01"}, Case{500ms, "00:00:00.5000000"}}) {
        SCOPED_TRACE(c.written);
        Aria2RpcDownloader downloader(Engine, Port);
        downloader.StartAria2c(Downloads);
        const auto start = Clock::now();
        EXPECT_EQ(MessageOf<platform::TimeoutError>([&] { downloader.WaitForRpcReadyAsync(c.timeout); }),
                  "RPC not ready after " + c.written + " (port=" + std::to_string(Port) + ").");
        const double elapsed = SecondsSince(start);
        EXPECT_GE(elapsed, c.timeout.count() / 1000.0);
        EXPECT_LT(elapsed, c.timeout.count() / 1000.0 + 1.5);
    }
}

TEST_F(FakeEngineTest, EngineThatExitsAtOnceEndsTheReadinessWait) {
    MakeFakeEngine(_dir.Path() / "program", "exit 3");
    Aria2RpcDownloader downloader(Engine, Port);
    downloader.StartAria2c(Downloads);
    EXPECT_EQ(MessageOf<platform::InvalidOperationError>([&] { downloader.WaitForRpcReadyAsync(5s); }),
              "aria2c exited early with code 3.");
}

TEST_F(FakeEngineTest, CancellationDuringTheReadinessWait) {
    Aria2RpcDownloader downloader(Engine, Port);
    downloader.StartAria2c(Downloads);

    std::stop_source cancelled;
    cancelled.request_stop();
    EXPECT_THROW(downloader.WaitForRpcReadyAsync(5s, cancelled.get_token()), platform::OperationCanceledError);

    // Nothing answers; the wait is in its pauses when the token fires.
    std::stop_source later;
    std::jthread canceller([&] {
        std::this_thread::sleep_for(300ms);
        later.request_stop();
    });
    const auto start = Clock::now();
    EXPECT_THROW(downloader.WaitForRpcReadyAsync(10s, later.get_token()), platform::OperationCanceledError);
    EXPECT_LT(SecondsSince(start), 1.5);
}

TEST_F(FakeEngineTest, StatusWordsInAnyCase) {
    std::mutex mutex;
    std::string body;
    FakeRpcServer server(Port, Engine_([&](const nlohmann::json& req) -> FakeRpcServer::Answer {
                             std::lock_guard lock(mutex);
                             nlohmann::json reply = nlohmann::json::parse(body);
                             reply["id"] = req["id"];
                             return {200, reply.dump()};
                         }));
    Aria2RpcDownloader downloader(Engine, Port);
    downloader.StartAria2c(Downloads);
    downloader.WaitForRpcReadyAsync(5s);

    struct Case {
        std::string result;
        std::string error; // empty: the gid comes back
    };
    const Case cases[] = {
        {R"({"status":"complete"})", ""},
        {R"({"status":"COMPLETE"})", ""},
        {R"({"status":"Complete"})", ""},
        {R"({"status":"ERROR","errorCode":"3","errorMessage":"Resource not found"})",
         "Download error (gid=gid1) errorCode=3 message=Resource not found"},
        {R"({"status":"error"})", "Download error (gid=gid1) errorCode=? message=?"},
        {R"({"status":"Removed"})", "Download removed (gid=gid1)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        {
            std::lock_guard lock(mutex);
            body = R"({"jsonrpc":"2.0","id":0,"result":)" + c.result + "}";
        }
        if (c.error.empty()) {
            EXPECT_EQ(downloader.AddAndMonitorAsync(Request("http://127.0.0.1:1/f"), Ignore, 50ms), "gid1");
        } else {
            EXPECT_EQ(MessageOf<platform::InvalidOperationError>(
                          [&] { downloader.AddAndMonitorAsync(Request("http://127.0.0.1:1/f"), Ignore, 50ms); }),
                      c.error);
        }
    }
}

TEST_F(FakeEngineTest, PollsUntilCompleteReportingEveryPollAndRenames) {
    std::atomic<int> polls{0};
    FakeRpcServer server(Port, Engine_([&](const nlohmann::json& req) -> FakeRpcServer::Answer {
                             const int n = ++polls;
                             if (n < 3) return {200, Status(req, "active", "200", std::to_string(50 * n), "25")};
                             return {200, Status(req, "complete", "200", "200", "0")};
                         }));
    Aria2RpcDownloader downloader(Engine, Port);
    downloader.StartAria2c(Downloads);
    downloader.WaitForRpcReadyAsync(5s);
    WriteFile(Downloads / "f.bin", "old content");

    std::vector<Aria2Progress> reports;
    DownloadRequest request = Request("http://127.0.0.1:1/f.bin?a=1&b=2", "f.bin");
    EXPECT_EQ(downloader.AddAndMonitorAsync(
                  request, [&](const Aria2Progress& p) { reports.push_back(p); }, 100ms),
              "gid1");

    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].Status, "active");
    EXPECT_DOUBLE_EQ(reports[0].Percent, 25.0);
    EXPECT_EQ(reports[1].CompletedBytes, 100);
    ASSERT_TRUE(reports[1].Eta.has_value());
    EXPECT_DOUBLE_EQ(reports[1].Eta->count(), 4.0);
    EXPECT_EQ(reports[2].Status, "complete");
    EXPECT_EQ(reports[2].Percent, 100);
    EXPECT_EQ(reports[2].Gid, "gid1");
    EXPECT_EQ(ReadFile(Downloads / "f.bin"), "fresh bytes");
    EXPECT_FALSE(fs::exists(Downloads / "f.bin.downloading"));

    const auto requests = server.Requests();
    // getVersion, getGlobalOption, addUri, three polls, getFiles
    ASSERT_EQ(requests.size(), 7u);
    EXPECT_EQ(requests[2]["method"], "aria2.addUri");
    EXPECT_EQ(requests[2]["id"], 1);
    EXPECT_EQ(requests[2]["params"][1], nlohmann::json::array({"http://127.0.0.1:1/f.bin?a=1&b=2"}));
    EXPECT_EQ(requests[2]["params"][2], (nlohmann::json{{"out", "f.bin.downloading"}}));
    for (int i = 3; i < 6; ++i) {
        EXPECT_EQ(requests[i]["method"], "aria2.tellStatus");
        EXPECT_EQ(requests[i]["id"], i - 1);
        EXPECT_EQ(requests[i]["params"][1], "gid1");
    }
    EXPECT_EQ(requests[6]["method"], "aria2.getFiles");
    EXPECT_EQ(requests[6]["id"], 5);
    EXPECT_EQ(requests[6]["params"], nlohmann::json::array({requests[2]["params"][0], "gid1"}));
    // The first poll follows the addUri reply at once.
    EXPECT_LT(server.Times()[3] - server.Times()[2], 90ms);
}

// A "<name>.downloading" without its control file holds bytes this download
// never fetched: the engine would write onto it (keeping its first bytes) or
// put its output elsewhere. It is gone before the URL is added; a partial
// with its control file stays for the engine to resume.
TEST_F(FakeEngineTest, AStalePartialIsDeletedBeforeTheUrlIsAdded) {
    std::mutex mutex;
    std::vector<std::string> seenAtAdd;
    FakeRpcServer server(Port, [&](const nlohmann::json& req) -> FakeRpcServer::Answer {
        if (auto reply = Readiness(req)) return {200, *reply};
        if (req.value("method", "") == "aria2.addUri") {
            std::lock_guard lock(mutex);
            for (const char* name : {"stale.bin.downloading", "kept.bin.downloading", "kept.bin.downloading.aria2"}) {
                seenAtAdd.push_back(std::string(name) + (fs::exists(Downloads / name) ? " present" : " absent"));
            }
            return {200, Reply(req, "gid1")};
        }
        return {200, Status(req, "error", "100", "0")};
    });
    Aria2RpcDownloader downloader(Engine, Port);
    downloader.StartAria2c(Downloads);
    downloader.WaitForRpcReadyAsync(5s);

    WriteFile(Downloads / "stale.bin.downloading", "bytes of another run");
    WriteFile(Downloads / "kept.bin.downloading", "resumable");
    WriteFile(Downloads / "kept.bin.downloading.aria2", ControlFile(100));
    EXPECT_THROW(downloader.AddAndMonitorAsync(Request("http://127.0.0.1:1/stale.bin", "stale.bin"), Ignore, 50ms),
                 platform::InvalidOperationError);
    EXPECT_THROW(downloader.AddAndMonitorAsync(Request("http://127.0.0.1:1/kept.bin", "kept.bin"), Ignore, 50ms),
                 platform::InvalidOperationError);
    EXPECT_EQ(seenAtAdd,
              (std::vector<std::string>{"stale.bin.downloading absent", "kept.bin.downloading present",
                                        "kept.bin.downloading.aria2 present", "stale.bin.downloading absent",
                                        "kept.bin.downloading present", "kept.bin.downloading.aria2 present"}));
    EXPECT_EQ(ReadFile(Downloads / "kept.bin.downloading"), "resumable");

    // A stale partial that cannot be deleted stops the download before anything is added.
    const std::size_t before = server.Requests().size();
    fs::create_directories(Downloads / "locked.bin.downloading" / "inside");
    EXPECT_THROW(downloader.AddAndMonitorAsync(Request("http://127.0.0.1:1/locked.bin", "locked.bin"), Ignore, 50ms),
                 fs::filesystem_error);
    EXPECT_EQ(server.Requests().size(), before);
}

// When the engine gives up on a partial whose control file records another
// size than the server's file now has, or because the server ignored the
// range it asked for (error 8), the partial and its control file go, so the
// next attempt starts afresh; other failures keep them for a resume.
TEST_F(FakeEngineTest, AnUnresumablePartialIsRemovedWhenTheEngineGivesUp) {
    struct Case {
        const char* name;
        std::optional<std::string> control; // none: the engine wrote no control file
        std::string totalLength;            // in the failing status reply
        std::string errorCode;
        bool removed;
    };
    const Case cases[] = {
        {"size changed (big-endian control file)", ControlFile(3000000, 1), "4000000", "1", true},
        {"size changed (little-endian control file)", ControlFile(3000000, 0), "2000000", "1", true},
        {"unreadable control file", std::string("\x00\x07junk", 6), "3000000", "1", true},
        {"same size: a network failure", ControlFile(3000000, 1), "3000000", "1", false},
        {"same size: the server ignored the range", ControlFile(3000000, 1), "3000000", "8", true},
        {"size not known", ControlFile(3000000, 1), "0", "1", false},
        {"size not known: the server ignored the range", ControlFile(3000000, 1), "0", "8", true},
        {"no control file", std::nullopt, "4000000", "1", false},
        {"no control file: the server ignored the range", std::nullopt, "3000000", "8", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRpcServer server(Port, [&](const nlohmann::json& req) -> FakeRpcServer::Answer {
            if (auto reply = Readiness(req)) return {200, *reply};
            if (req.value("method", "") == "aria2.addUri") {
                // The engine has made its partial (and control) file by the time it fails.
                WriteFile(Downloads / "d.exe.downloading", "partial");
                if (c.control) WriteFile(Downloads / "d.exe.downloading.aria2", *c.control);
                return {200, Reply(req, "gid1")};
            }
            return {200, Reply(req, {{"status", "error"},
                                     {"totalLength", c.totalLength},
                                     {"completedLength", "0"},
                                     {"errorCode", c.errorCode},
                                     {"errorMessage", "Download aborted."}})};
        });
        Aria2RpcDownloader downloader(Engine, Port);
        downloader.StartAria2c(Downloads);
        downloader.WaitForRpcReadyAsync(5s);
        const std::string message = MessageOf<platform::InvalidOperationError>(
            [&] { downloader.AddAndMonitorAsync(Request("http://127.0.0.1:1/d.exe", "d.exe"), Ignore, 50ms); });
        const std::string expected =
            "Download error (gid=gid1) errorCode=" + c.errorCode + " message=Download aborted.";
        if (c.removed) {
            EXPECT_EQ(message, expected + " (the partial file could not be resumed and was removed; the next attempt"
                                          " starts afresh)");
            EXPECT_FALSE(fs::exists(Downloads / "d.exe.downloading"));
            EXPECT_FALSE(fs::exists(Downloads / "d.exe.downloading.aria2"));
        } else {
            EXPECT_EQ(message, expected);
            EXPECT_TRUE(fs::exists(Downloads / "d.exe.downloading"));
            EXPECT_EQ(fs::exists(Downloads / "d.exe.downloading.aria2"), c.control.has_value());
        }
        downloader.Dispose();
        std::error_code ignored;
        fs::remove(Downloads / "d.exe.downloading", ignored);
        fs::remove(Downloads / "d.exe.downloading.aria2", ignored);
    }
}

TEST_F(FakeEngineTest, FinishingWithoutAnOutputName) {
    FakeRpcServer server(Port, Engine_([](const nlohmann::json& req) -> FakeRpcServer::Answer {
                             return {200, Status(req, "complete")};
                         }));
    Aria2RpcDownloader downloader(Engine, Port);
    downloader.StartAria2c(Downloads);
    downloader.WaitForRpcReadyAsync(5s);

    WriteFile(Downloads / "x.downloading", "data");
    EXPECT_EQ(downloader.AddAndMonitorAsync(Request("http://127.0.0.1:1/x"), Ignore), "gid1");
    EXPECT_EQ(downloader.AddAndMonitorAsync(Request("http://127.0.0.1:1/x", "  "), Ignore), "gid1");
    EXPECT_TRUE(fs::exists(Downloads / "x.downloading"));
    // Nothing is asked about files when there is nothing to move.
    const auto methods = server.Methods();
    EXPECT_EQ(std::count(methods.begin(), methods.end(), "aria2.getFiles"), 0);
}

// Only the file the engine reports as the download's output is moved into
// place; without it the download does not count as done.
TEST_F(FakeEngineTest, OnlyTheReportedOutputIsMovedIntoPlace) {
    TempDir elsewhere;
    struct Case {
        const char* name;
        std::function<std::string(const nlohmann::json& req)> getFiles;
        std::string result; // "moved: <content>" or the error text
    };
    const auto files = [](const nlohmann::json& req, std::vector<nlohmann::json> entries) {
        nlohmann::json list = nlohmann::json::array();
        for (auto& e : entries) list.push_back(std::move(e));
        return Reply(req, list);
    };
    const auto entry = [](const fs::path& path, const char* selected = "true") {
        return nlohmann::json{{"index", "1"},
                              {"path", path.string()},
                              {"length", "11"},
                              {"selected", selected},
                              {"uris", nlohmann::json::array({{{"uri", "http://127.0.0.1:1/y"}, {"status", "used"}}})}};
    };
    const Case cases[] = {
        {"the expected name",
         [&](const nlohmann::json& req) {
             WriteFile(Downloads / "y.downloading", "the engine's bytes");
             return files(req, {entry(Downloads / "y.downloading")});
         },
         "moved: the engine's bytes"},
        {"another name in the folder",
         [&](const nlohmann::json& req) {
             WriteFile(Downloads / "y.downloading", "not the output");
             WriteFile(Downloads / "y.1.downloading", "the engine's bytes");
             return files(req, {entry(Downloads / "y.1.downloading")});
         },
         "Download complete (gid=gid1), but the engine reports another file than y.downloading: y.1.downloading."},
        {"an earlier download in the folder",
         [&](const nlohmann::json& req) {
             WriteFile(Downloads / "y.downloading", "not the output");
             WriteFile(Downloads / "setup.exe", "an earlier download");
             return files(req, {entry(Downloads / "setup.exe")});
         },
         "Download complete (gid=gid1), but the engine reports another file than y.downloading: setup.exe."},
        {"the final name itself",
         [&](const nlohmann::json& req) {
             WriteFile(Downloads / "y", "an old download");
             return files(req, {entry(Downloads / "y")});
         },
         "Download complete (gid=gid1), but the engine reports another file than y.downloading: y."},
        {"an unselected entry first",
         [&](const nlohmann::json& req) {
             WriteFile(Downloads / "y.downloading", "the engine's bytes");
             return files(req, {entry(Downloads / "other.bin", "false"), entry(Downloads / "y.downloading")});
         },
         "moved: the engine's bytes"},
        {"a missing file",
         [&](const nlohmann::json& req) {
             WriteFile(Downloads / "y", "an old download");
             return files(req, {entry(Downloads / "y.downloading")});
         },
         "Download complete (gid=gid1), but its file is missing: y.downloading."},
        {"a file outside the download folder",
         [&](const nlohmann::json& req) {
             WriteFile(elsewhere.Path() / "y.downloading", "elsewhere");
             return files(req, {entry(elsewhere.Path() / "y.downloading")});
         },
         "Download complete (gid=gid1), but the engine reports a file outside the download folder."},
        {"no files", [&](const nlohmann::json& req) { return files(req, {}); },
         "Download complete (gid=gid1), but the engine reports no output file."},
        {"an empty path", [&](const nlohmann::json& req) { return files(req, {entry("")}); },
         "Download complete (gid=gid1), but the engine reports no output file."},
        {"an error", [&](const nlohmann::json& req) { return ErrorReply(req, 1, "No such download for GID#gid1"); },
         "aria2.getFiles error: No such download for GID#gid1 (1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRpcServer server(Port, [&](const nlohmann::json& req) -> FakeRpcServer::Answer {
            if (auto reply = Readiness(req)) return {200, *reply};
            const std::string method = req.value("method", "");
            if (method == "aria2.addUri") return {200, Reply(req, "gid1")};
            if (method == "aria2.getFiles") return {200, c.getFiles(req)};
            return {200, Status(req, "complete", "11", "11")};
        });
        Aria2RpcDownloader downloader(Engine, Port);
        downloader.StartAria2c(Downloads);
        downloader.WaitForRpcReadyAsync(5s);
        std::string result;
        try {
            downloader.AddAndMonitorAsync(Request("http://127.0.0.1:1/y", "y"), Ignore, 50ms);
            result = "moved: " + ReadFile(Downloads / "y");
        } catch (const std::exception& e) {
            result = e.what();
            // A failed download never leaves its name to bytes of another run.
            EXPECT_NE(ReadFile(Downloads / "y"), "elsewhere");
        }
        EXPECT_EQ(result, c.result);
        if (fs::exists(Downloads / "setup.exe")) {
            EXPECT_EQ(ReadFile(Downloads / "setup.exe"), "an earlier download");
        }
        downloader.Dispose();
        fs::remove_all(Downloads);
    }
    EXPECT_EQ(ReadFile(elsewhere.Path() / "y.downloading"), "elsewhere");
}

TEST_F(FakeEngineTest, PollIntervalOfZeroOrBelowMeansOneSecond) {
    std::atomic<int> polls{0};
    FakeRpcServer server(Port, Engine_([&](const nlohmann::json& req) -> FakeRpcServer::Answer {
                             return {200, Status(req, ++polls < 2 ? "waiting" : "complete")};
                         }));
    Aria2RpcDownloader downloader(Engine, Port);
    downloader.StartAria2c(Downloads);
    downloader.WaitForRpcReadyAsync(5s);
    for (const auto interval : {0ms, -5ms}) {
        polls = 0;
        const std::size_t before = server.Requests().size();
        downloader.AddAndMonitorAsync(Request("http://127.0.0.1:1/x"), Ignore, interval);
        const auto times = server.Times();
        ASSERT_EQ(times.size(), before + 3);
        EXPECT_GE(times[before + 2] - times[before + 1], 950ms);
        EXPECT_LT(times[before + 2] - times[before + 1], 1900ms);
    }
}

TEST_F(FakeEngineTest, ReplyFailures) {
    struct Case {
        const char* name;
        std::function<FakeRpcServer::Answer(const nlohmann::json&)> addUri;
        std::function<FakeRpcServer::Answer(const nlohmann::json&)> status;
        std::string message;
    };
    const auto ok = [](const nlohmann::json& req) -> FakeRpcServer::Answer { return {200, Reply(req, "gid1")}; };
    const auto active = [](const nlohmann::json& req) -> FakeRpcServer::Answer { return {200, Status(req, "active")}; };
    const Case cases[] = {
        {"addUri error as the engine sends it",
         [](const nlohmann::json& req) -> FakeRpcServer::Answer {
             return {400, ErrorReply(req, 1, "Unauthorized")};
         },
         active, "aria2.addUri error: Unauthorized (1)"},
        {"addUri error with status 200",
         [](const nlohmann::json& req) -> FakeRpcServer::Answer {
             return {200, ErrorReply(req, 7, "No URI")};
         },
         active, "aria2.addUri error: No URI (7)"},
        {"addUri without gid",
         [](const nlohmann::json& req) -> FakeRpcServer::Answer {
             return {200, Reply(req, nullptr)};
         },
         active, "aria2.addUri returned null gid."},
        {"null body",
         [](const nlohmann::json&) -> FakeRpcServer::Answer {
             return {200, "null"};
         },
         active, "RPC response deserialized to null."},
        {"tellStatus error", ok,
         [](const nlohmann::json& req) -> FakeRpcServer::Answer {
             return {400, ErrorReply(req, 1, "GID gid1 is not found")};
         },
         "aria2.tellStatus error: GID gid1 is not found (1)"},
        {"HTTP 500", ok,
         [](const nlohmann::json&) -> FakeRpcServer::Answer {
             return {500, "oops"};
         },
         "Response status code does not indicate success: 500 (Internal Server Error)."},
        {"HTTP 400 without a JSON-RPC error",
         [](const nlohmann::json&) -> FakeRpcServer::Answer {
             return {400, "bad"};
         },
         active, "Response status code does not indicate success: 400 (Bad Request)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRpcServer server(Port, [&](const nlohmann::json& req) -> FakeRpcServer::Answer {
            if (auto reply = Readiness(req)) return {200, *reply};
            if (req.value("method", "") == "aria2.addUri") return c.addUri(req);
            return c.status(req);
        });
        Aria2RpcDownloader downloader(Engine, Port);
        downloader.StartAria2c(Downloads);
        downloader.WaitForRpcReadyAsync(5s);
        EXPECT_EQ(MessageOf<std::exception>(
                      [&] { downloader.AddAndMonitorAsync(Request("http://127.0.0.1:1/x"), Ignore, 50ms); }),
                  c.message);
    }
}

TEST_F(FakeEngineTest, StatusReplyOfTheWrongFormFailsTheRead) {
    FakeRpcServer server(Port, Engine_([](const nlohmann::json& req) -> FakeRpcServer::Answer {
                             return {200, Reply(req, {{"status", "active"}, {"totalLength", 5}})};
                         }));
    Aria2RpcDownloader downloader(Engine, Port);
    downloader.StartAria2c(Downloads);
    downloader.WaitForRpcReadyAsync(5s);
    EXPECT_THROW(downloader.AddAndMonitorAsync(Request("http://127.0.0.1:1/x"), Ignore),
                 velquist::utils::JsonRpcParseError);
}

TEST_F(FakeEngineTest, ArgumentsAreCheckedBeforeAnythingIsSent) {
    FakeRpcServer server(Port, Engine_([](const nlohmann::json& req) -> FakeRpcServer::Answer {
                             return {200, Status(req, "complete")};
                         }));
    Aria2RpcDownloader downloader(Engine, Port);
    downloader.StartAria2c(Downloads);
    downloader.WaitForRpcReadyAsync(5s);
    const std::size_t before = server.Requests().size();

    EXPECT_NE(MessageOf<platform::ArgumentError>([&] {
                  downloader.AddAndMonitorAsync(Request(" \t"), Ignore);
              }).find("'Url'"),
              std::string::npos);
    EXPECT_NE(
        MessageOf<platform::ArgumentError>([&] { downloader.AddAndMonitorAsync(Request(" "), {}); }).find("'Url'"),
        std::string::npos);
    EXPECT_NE(MessageOf<platform::ArgumentError>([&] {
                  downloader.AddAndMonitorAsync(Request("http://h/x"), {});
              }).find("'onProgress'"),
              std::string::npos);
    // The names' rule has its own table (FileNamesTests); one of each kind here.
    for (const char* name : {"../evil.exe", "sub\\file", "aux.tar.gz", "CONIN$", "driver.", "a|b"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(MessageOf<platform::ArgumentError>([&] {
                      downloader.AddAndMonitorAsync(Request("http://h/x", name), Ignore);
                  }).find("'OutFileName'"),
                  std::string::npos);
    }
    EXPECT_EQ(server.Requests().size(), before);
    for (const char* name : {"a..b.zip", "COM10.txt", ".hidden"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(downloader.AddAndMonitorAsync(Request("http://h/x", name), Ignore), "gid1");
        EXPECT_EQ(ReadFile(Downloads / name), "fresh bytes");
    }
}

TEST_F(FakeEngineTest, ACallbackThatThrowsEndsTheOperationAfterItsFirstReport) {
    FakeRpcServer server(Port, Engine_([](const nlohmann::json& req) -> FakeRpcServer::Answer {
                             return {200, Status(req, "active")};
                         }));
    Aria2RpcDownloader downloader(Engine, Port);
    downloader.StartAria2c(Downloads);
    downloader.WaitForRpcReadyAsync(5s);
    int reports = 0;
    EXPECT_EQ(MessageOf<std::runtime_error>([&] {
                  downloader.AddAndMonitorAsync(Request("http://h/x"), [&](const Aria2Progress&) {
                      ++reports;
                      throw std::runtime_error("boom");
                  });
              }),
              "boom");
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(server.Methods(), (std::vector<std::string>{"aria2.getVersion", "aria2.getGlobalOption", "aria2.addUri",
                                                          "aria2.tellStatus"}));
}

TEST_F(FakeEngineTest, CancellationWhileFollowing) {
    std::atomic<int> statusDelayMs{0};
    FakeRpcServer server(Port, Engine_([&](const nlohmann::json& req) -> FakeRpcServer::Answer {
                             return {200, Status(req, "active"), std::chrono::milliseconds(statusDelayMs.load())};
                         }));
    Aria2RpcDownloader downloader(Engine, Port);
    downloader.StartAria2c(Downloads);
    downloader.WaitForRpcReadyAsync(5s);
    WriteFile(Downloads / "f.downloading", "partial");

    {
        SCOPED_TRACE("cancelled before the download is added");
        std::stop_source source;
        source.request_stop();
        const std::size_t before = server.Requests().size();
        EXPECT_THROW(downloader.AddAndMonitorAsync(Request("http://h/f", "f"), Ignore, 50ms, source.get_token()),
                     platform::OperationCanceledError);
        EXPECT_EQ(server.Requests().size(), before);
    }
    {
        SCOPED_TRACE("cancelled during the pause between polls");
        std::stop_source source;
        std::jthread canceller;
        const auto start = Clock::now();
        EXPECT_THROW(downloader.AddAndMonitorAsync(
                         Request("http://h/f", "f"),
                         [&](const Aria2Progress&) {
                             if (!canceller.joinable()) {
                                 canceller = std::jthread([&] {
                                     std::this_thread::sleep_for(200ms);
                                     source.request_stop();
                                 });
                             }
                         },
                         10s, source.get_token()),
                     platform::OperationCanceledError);
        EXPECT_LT(SecondsSince(start), 2.0);
    }
    {
        SCOPED_TRACE("cancelled while reporting progress");
        std::stop_source source;
        int reports = 0;
        EXPECT_THROW(downloader.AddAndMonitorAsync(
                         Request("http://h/f", "f"),
                         [&](const Aria2Progress&) {
                             ++reports;
                             source.request_stop();
                         },
                         50ms, source.get_token()),
                     platform::OperationCanceledError);
        EXPECT_EQ(reports, 1);
    }
    {
        SCOPED_TRACE("cancelled while a status request is under way");
        statusDelayMs = 3000;
        std::stop_source source;
        std::jthread canceller([&] {
            std::this_thread::sleep_for(300ms);
            source.request_stop();
        });
        const auto start = Clock::now();
        EXPECT_THROW(downloader.AddAndMonitorAsync(Request("http://h/f", "f"), Ignore, 50ms, source.get_token()),
                     platform::OperationCanceledError);
        EXPECT_LT(SecondsSince(start), 2.2);
    }
    // Never finished: the partial file keeps its name.
    EXPECT_TRUE(fs::exists(Downloads / "f.downloading"));
    EXPECT_FALSE(fs::exists(Downloads / "f"));
}

TEST_F(FakeEngineTest, EngineExitWhileFollowing) {
    MakeFakeEngine(_dir.Path() / "program", "sleep 1; exit 7");
    FakeRpcServer server(Port, Engine_([](const nlohmann::json& req) -> FakeRpcServer::Answer {
                             return {200, Status(req, "active")};
                         }));
    Aria2RpcDownloader downloader(Engine, Port);
    downloader.StartAria2c(Downloads);
    downloader.WaitForRpcReadyAsync(5s);
    EXPECT_EQ(MessageOf<platform::InvalidOperationError>(
                  [&] { downloader.AddAndMonitorAsync(Request("http://h/f"), Ignore, 100ms); }),
              "aria2c exited (code=7) while downloading gid=gid1.");
}

TEST_F(FakeEngineTest, StartWhileRunningFailsAfterCreatingTheFolder) {
    Aria2RpcDownloader downloader(Engine, Port);
    downloader.StartAria2c(Downloads);
    EXPECT_EQ(MessageOf<platform::InvalidOperationError>([&] { downloader.StartAria2c(Downloads / "second"); }),
              "aria2c already started.");
    EXPECT_TRUE(fs::is_directory(Downloads / "second"));
}

TEST_F(FakeEngineTest, StartAfterTheEngineExitedLaunchesANewOne) {
    MakeFakeEngine(_dir.Path() / "program", "exit 0");
    Aria2RpcDownloader downloader(Engine, Port);
    downloader.StartAria2c(Downloads);
    EXPECT_TRUE(WaitUntil([&] {
        try {
            downloader.WaitForRpcReadyAsync(0ms);
        } catch (const platform::InvalidOperationError&) {
            return true; // exited early
        } catch (...) {}
        return false;
    }));
    MakeFakeEngine(_dir.Path() / "program", "sleep 30");
    EXPECT_NO_THROW(downloader.StartAria2c(Downloads));
    EXPECT_TRUE(WaitUntil([] { return !LiveChildrenNamed("aria2c").empty(); }));
}

TEST_F(FakeEngineTest, DisposeEndsTheEngineEvenWithoutTheKillFlag) {
    Aria2RpcDownloader downloader(Engine, Port, /*killAria2OnDispose*/ false);
    downloader.StartAria2c(Downloads);
    ASSERT_TRUE(WaitUntil([] { return !LiveChildrenNamed("aria2c").empty(); }));
    downloader.Dispose();
    EXPECT_TRUE(WaitUntil([] { return LiveChildrenNamed("aria2c").empty() && LiveChildrenNamed("sleep").empty(); }));
    downloader.Dispose();

    EXPECT_THROW(downloader.StartAria2c(Downloads), platform::ObjectDisposedError);
    EXPECT_THROW(downloader.WaitForRpcReadyAsync(1s), platform::ObjectDisposedError);
    EXPECT_THROW(downloader.AddAndMonitorAsync(Request("http://h/x"), Ignore), platform::ObjectDisposedError);
}

TEST_F(FakeEngineTest, DisposeCancelsARequestInFlight) {
    FakeRpcServer server(Port, Engine_([](const nlohmann::json& req) -> FakeRpcServer::Answer {
                             return {200, Status(req, "active"), 3000ms};
                         }));
    Aria2RpcDownloader downloader(Engine, Port);
    downloader.StartAria2c(Downloads);
    downloader.WaitForRpcReadyAsync(5s);
    std::jthread disposer([&] {
        std::this_thread::sleep_for(300ms);
        downloader.Dispose();
    });
    const auto start = Clock::now();
    EXPECT_THROW(downloader.AddAndMonitorAsync(Request("http://h/x"), Ignore), platform::OperationCanceledError);
    EXPECT_LT(SecondsSince(start), 2.2);
}

TEST_F(FakeEngineTest, ASecondClientOnABusyPortWaitsUntilTheFirstIsDisposed) {
    Aria2RpcDownloader first(Engine, Port);
    first.StartAria2c(Downloads);

    std::atomic<bool> secondStarted{false};
    Aria2RpcDownloader second(Engine, Port);
    std::jthread secondThread([&] {
        second.StartAria2c(Downloads / "second");
        secondStarted = true;
    });
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(secondStarted);
    EXPECT_EQ(LiveChildrenNamed("aria2c").size(), 1u);

    // A third one gives up when its token fires.
    Aria2RpcDownloader third(Engine, Port);
    std::stop_source source;
    std::jthread canceller([&] {
        std::this_thread::sleep_for(200ms);
        source.request_stop();
    });
    EXPECT_THROW(third.StartAria2c(Downloads, {}, source.get_token()), platform::OperationCanceledError);

    first.Dispose();
    EXPECT_TRUE(WaitUntil([&] { return secondStarted.load(); }, 3000ms));
    secondThread.join();
    EXPECT_TRUE(WaitUntil([] { return LiveChildrenNamed("aria2c").size() == 1u; }));

    // Another port is not held up.
    Aria2RpcDownloader other(Engine, FreePort());
    EXPECT_NO_THROW(other.StartAria2c(Downloads));
}
