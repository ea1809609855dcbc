// The download client driving the real aria2c on loopback against a local
// HTTP server.
#include <gtest/gtest.h>

#include <signal.h>

#include <velquist/platform/Errors.h>
#include <velquist/platform/Job.h>
#include <velquist/platform/Process.h>

#include "Aria2TestSupport.h"
#include "Utils/Aria2RpcDownloader.h"

using namespace aria2test;
using velquist::utils::Aria2Progress;
using velquist::utils::Aria2RpcDownloader;
using velquist::utils::DownloadRequest;
namespace platform = velquist::platform;

namespace {

using aria2test::Request;

template <typename TError, typename TCall>
std::string MessageOf(TCall call) {
    try {
        call();
    } catch (const TError& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("wrong error: ") + e.what();
    }
    return "no error";
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

class RealEngineTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Engine = MakeProgramFolderWithEngine(_dir.Path() / "program") / "EXE" / "aria2c";
        Downloads = _dir.Path() / "downloads";
        Port = FreePort();
    }

    // Starts a client and waits for its engine.
    std::unique_ptr<Aria2RpcDownloader> ReadyClient() {
        auto client = std::make_unique<Aria2RpcDownloader>(Engine, Port);
        client->StartAria2c(Downloads);
        client->WaitForRpcReadyAsync(5s);
        return client;
    }

    TempDir _dir;
    fs::path Engine;
    fs::path Downloads;
    int Port = 0;
    FileServer Files;
};

} // namespace

TEST_F(RealEngineTest, CompleteDownloadWithProgressAndRename) {
    const std::string content = Pattern(3 * 1024 * 1024 + 123);
    Files.AddFile("/data/file.bin", content);
    auto client = ReadyClient();

    std::vector<Aria2Progress> reports;
    const std::string gid = client->AddAndMonitorAsync(
        Request(Files.Url("/data/file.bin"), "file.bin"), [&](const Aria2Progress& p) { reports.push_back(p); }, 200ms);

    EXPECT_EQ(gid.size(), 16u);
    ASSERT_FALSE(reports.empty());
    const Aria2Progress& last = reports.back();
    EXPECT_EQ(last.Gid, gid);
    EXPECT_EQ(last.Status, "complete");
    EXPECT_EQ(last.Percent, 100);
    EXPECT_EQ(last.TotalBytes, static_cast<std::int64_t>(content.size()));
    EXPECT_EQ(last.CompletedBytes, last.TotalBytes);
    for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i].Percent, reports[i - 1].Percent);

    EXPECT_TRUE(ReadFile(Downloads / "file.bin") == content);
    EXPECT_FALSE(fs::exists(Downloads / "file.bin.downloading"));
    EXPECT_FALSE(fs::exists(Downloads / "file.bin.downloading.aria2"));
    // The configuration file with the secret is gone once the engine answered.
    EXPECT_TRUE(SecretFiles().empty());

    client->Dispose();
    EXPECT_TRUE(WaitUntil([] { return LiveChildrenNamed("aria2c").empty(); }, 2000ms));
}

TEST_F(RealEngineTest, MissingFileEndsWithTheEnginesError) {
    auto client = ReadyClient();
    const std::string message = MessageOf<platform::InvalidOperationError>(
        [&] { client->AddAndMonitorAsync(Request(Files.Url("/nothing-here.zip"), "n.zip"), [](const Aria2Progress&) {}, 100ms); });
    EXPECT_TRUE(StartsWith(message, "Download error (gid=")) << message;
    EXPECT_NE(message.find(") errorCode=3 message="), std::string::npos) << message;
    EXPECT_FALSE(fs::exists(Downloads / "n.zip"));
}

TEST_F(RealEngineTest, ServerThatDropsTheConnection) {
    Files.AddDroppingFile("/drop.bin", 2 * 1024 * 1024);
    auto client = std::make_unique<Aria2RpcDownloader>(Engine, Port);
    // Fewer retries keep the test short; the failure is the same.
    client->StartAria2c(Downloads, {"--max-tries=2", "--retry-wait=0"});
    client->WaitForRpcReadyAsync(5s);
    const std::string message = MessageOf<platform::InvalidOperationError>(
        [&] { client->AddAndMonitorAsync(Request(Files.Url("/drop.bin"), "drop.bin"), [](const Aria2Progress&) {}, 100ms); });
    EXPECT_TRUE(StartsWith(message, "Download error (gid=")) << message;
    EXPECT_FALSE(fs::exists(Downloads / "drop.bin"));
}

TEST_F(RealEngineTest, EngineKilledMidDownload) {
    Files.AddSlowFile("/slow.bin", Pattern(4 * 1024 * 1024), 16 * 1024, 100ms);
    auto client = ReadyClient();
    bool killed = false;
    std::string gid;
    const std::string message = MessageOf<platform::InvalidOperationError>([&] {
        client->AddAndMonitorAsync(Request(Files.Url("/slow.bin"), "slow.bin"),
                                   [&](const Aria2Progress& p) {
                                       gid = p.Gid;
                                       if (!killed && p.CompletedBytes > 0) {
                                           for (const int pid : LiveChildrenNamed("aria2c")) ::kill(pid, SIGKILL);
                                           killed = true;
                                       }
                                   },
                                   200ms);
    });
    ASSERT_TRUE(killed);
    EXPECT_EQ(message, "aria2c exited (code=137) while downloading gid=" + gid + ".");
    EXPECT_TRUE(fs::exists(Downloads / "slow.bin.downloading"));
    EXPECT_FALSE(fs::exists(Downloads / "slow.bin"));
}

TEST_F(RealEngineTest, ResumesAPartialFileWithRangeRequests) {
    const std::string content = Pattern(3 * 1024 * 1024, 11);
    const std::size_t kept = 1024 * 1024;
    Files.AddFile("/resume.bin", content);
    // The partial file holds bytes of its own: if they survive, they were not fetched again.
    const std::string local = Pattern(kept, 99);
    ASSERT_NE(local, content.substr(0, kept));
    WriteFile(Downloads / "resume.bin.downloading", local);
    auto client = ReadyClient();
    client->AddAndMonitorAsync(Request(Files.Url("/resume.bin"), "resume.bin"), [](const Aria2Progress&) {}, 200ms);

    EXPECT_TRUE(ReadFile(Downloads / "resume.bin") == local + content.substr(kept));
    const auto ranges = Files.Ranges();
    EXPECT_TRUE(std::any_of(ranges.begin(), ranges.end(),
                            [](const std::string& r) { return r.rfind("bytes=1048576-", 0) == 0; }));
}

TEST_F(RealEngineTest, CancellationMidDownloadLeavesThePartialFile) {
    Files.AddSlowFile("/slow.bin", Pattern(4 * 1024 * 1024), 16 * 1024, 100ms);
    auto client = ReadyClient();
    std::stop_source source;
    EXPECT_THROW(client->AddAndMonitorAsync(Request(Files.Url("/slow.bin"), "slow.bin"),
                                            [&](const Aria2Progress& p) {
                                                if (p.CompletedBytes > 0) source.request_stop();
                                            },
                                            200ms, source.get_token()),
                 platform::OperationCanceledError);
    client->Dispose();
    EXPECT_TRUE(WaitUntil([] { return LiveChildrenNamed("aria2c").empty(); }, 2000ms));
    EXPECT_TRUE(fs::exists(Downloads / "slow.bin.downloading"));
    EXPECT_FALSE(fs::exists(Downloads / "slow.bin"));
}

TEST_F(RealEngineTest, AForeignEngineOnThePortIsNeverUsed) {
    // Another program's engine holds the port with a secret of its own.
    platform::KillOnCloseJob job;
    platform::ProcessStartInfo info;
    info.FileName = SystemAria2c().string();
    info.Arguments = {"--enable-rpc", "--rpc-listen-all=false", "--rpc-listen-port=" + std::to_string(Port),
                      "--rpc-secret=foreign", "--no-conf", "--stop-with-process=" + std::to_string(::getpid())};
    info.Job = &job;
    auto foreign = platform::Process::Start(info);
    ASSERT_TRUE(WaitUntil([&] {
        httplib::Client probe("127.0.0.1", Port);
        return static_cast<bool>(probe.Post("/jsonrpc", "{}", "application/json"));
    }));

    {
        SCOPED_TRACE("our engine cannot listen and ends");
        Aria2RpcDownloader client(Engine, Port);
        client.StartAria2c(Downloads);
        EXPECT_EQ(MessageOf<platform::InvalidOperationError>([&] { client.WaitForRpcReadyAsync(3s); }),
                  "aria2c exited early with code 1.");
    }
    {
        SCOPED_TRACE("an engine that stays up never gets a good answer");
        TempDir other;
        fs::create_directories(other.Path() / "EXE");
        Aria2RpcDownloader client(MakeFakeEngine(other.Path(), "sleep 30"), Port);
        client.StartAria2c(Downloads);
        EXPECT_EQ(MessageOf<platform::TimeoutError>([&] { client.WaitForRpcReadyAsync(1s); }),
                  "RPC not ready after 00:00:01 (port=" + std::to_string(Port) + ").");
    }
    EXPECT_FALSE(foreign->HasExited());
    job.Close();
    EXPECT_TRUE(foreign->WaitForExit(2000ms));
}

TEST_F(RealEngineTest, TwoClientsOnOnePortRunOneAfterTheOther) {
    const std::string first = Pattern(2 * 1024 * 1024, 1);
    const std::string second = Pattern(1024 * 1024, 2);
    Files.AddSlowFile("/first.bin", first, 256 * 1024, 100ms);
    Files.AddFile("/second.bin", second);

    const auto run = [&](const std::string& name, std::string& error) {
        try {
            Aria2RpcDownloader client(Engine, Port);
            client.StartAria2c(Downloads);
            client.WaitForRpcReadyAsync(5s);
            client.AddAndMonitorAsync(Request(Files.Url("/" + name), name), [](const Aria2Progress&) {}, 100ms);
        } catch (const std::exception& e) {
            error = e.what();
        }
    };
    std::string firstError;
    std::string secondError;
    std::jthread a([&] { run("first.bin", firstError); });
    std::this_thread::sleep_for(100ms);
    std::jthread b([&] { run("second.bin", secondError); });
    a.join();
    b.join();
    EXPECT_EQ(firstError, "");
    EXPECT_EQ(secondError, "");
    EXPECT_TRUE(ReadFile(Downloads / "first.bin") == first);
    EXPECT_TRUE(ReadFile(Downloads / "second.bin") == second);
}
