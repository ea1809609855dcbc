// The download client driving the real aria2c on loopback against a local
// HTTP server.
#include <gtest/gtest.h>

#include <signal.h>

#include <velquist/platform/Errors.h>
#include <velquist/platform/Job.h>
#include <velquist/platform/Process.h>

#include "Aria2TestSupport.h"
#include "velquist/core/Utils/Aria2RpcDownloader.h"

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
    const std::string message = MessageOf<platform::InvalidOperationError>([&] {
        client->AddAndMonitorAsync(
            Request(Files.Url("/nothing-here.zip"), "n.zip"), [](const Aria2Progress&) {}, 100ms);
    });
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
    const std::string message = MessageOf<platform::InvalidOperationError>([&] {
        client->AddAndMonitorAsync(
            Request(Files.Url("/drop.bin"), "drop.bin"), [](const Aria2Progress&) {}, 100ms);
    });
    EXPECT_TRUE(StartsWith(message, "Download error (gid=")) << message;
    EXPECT_FALSE(fs::exists(Downloads / "drop.bin"));
}

TEST_F(RealEngineTest, EngineKilledMidDownload) {
    Files.AddSlowFile("/slow.bin", Pattern(4 * 1024 * 1024), 16 * 1024, 100ms);
    auto client = ReadyClient();
    bool killed = false;
    std::string gid;
    const std::string message = MessageOf<platform::InvalidOperationError>([&] {
        client->AddAndMonitorAsync(
            Request(Files.Url("/slow.bin"), "slow.bin"),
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

// Sends the engine SIGTERM once it has received `after` bytes: it saves its
// control file and ends, and the client fails with the engine's exit. The
// progress callback holds the client until the engine has ended by itself:
// the client's clean-up would kill it hard while it still saves, leaving a
// control file that records nothing done, and nothing to resume.
void StopTheEngineGracefullyAfter(Aria2RpcDownloader& client, const DownloadRequest& request, std::int64_t after,
                                  const fs::path& control) {
    bool stopped = false;
    bool ended = false;
    EXPECT_THROW(client.AddAndMonitorAsync(
                     request,
                     [&](const Aria2Progress& p) {
                         if (!stopped && p.CompletedBytes >= after) {
                             for (const int pid : LiveChildrenNamed("aria2c")) ::kill(pid, SIGTERM);
                             stopped = true;
                             ended = WaitUntil([] { return LiveChildrenNamed("aria2c").empty(); }, 60s);
                         }
                     },
                     100ms),
                 std::exception);
    ASSERT_TRUE(stopped);
    ASSERT_TRUE(ended) << "the engine did not end after SIGTERM";
    ASSERT_GT(DoneBlocksInControlFile(control).value_or(0), 0u) << "the control file records nothing done";
}

TEST_F(RealEngineTest, ResumesAPartialFileWithItsControlFile) {
    const std::string content = Pattern(6 * 1024 * 1024, 11);
    Files.ServeFile("/resume.bin", content, 16 * 1024, 50ms);
    {
        auto client = ReadyClient();
        ASSERT_NO_FATAL_FAILURE(StopTheEngineGracefullyAfter(*client, Request(Files.Url("/resume.bin"), "resume.bin"),
                                                             2 * 1024 * 1024,
                                                             Downloads / "resume.bin.downloading.aria2"));
    }
    ASSERT_TRUE(fs::exists(Downloads / "resume.bin.downloading"));
    ASSERT_TRUE(fs::exists(Downloads / "resume.bin.downloading.aria2"));

    Files.ServeFile("/resume.bin", content);
    Files.ResetCounts();
    auto client = ReadyClient();
    client->AddAndMonitorAsync(
        Request(Files.Url("/resume.bin"), "resume.bin"), [](const Aria2Progress&) {}, 200ms);

    EXPECT_TRUE(ReadFile(Downloads / "resume.bin") == content);
    EXPECT_FALSE(fs::exists(Downloads / "resume.bin.downloading.aria2"));
    // The bytes of the first run were kept: the second run asks only for the
    // rest (its first request, which only learns the size, names no range).
    const auto ranges = Files.Ranges();
    ASSERT_GE(ranges.size(), 2u);
    for (std::size_t i = 1; i < ranges.size(); ++i) {
        EXPECT_TRUE(ranges[i].rfind("bytes=", 0) == 0 && ranges[i].rfind("bytes=0-", 0) != 0)
            << "[" << ranges[i] << "]";
    }
}

// A download ended mid-way leaves its partial file and control file; one of
// them, or the engine's scratch copy of the control file, replaced by a link
// to a file elsewhere must never lead the next run's writes there. Each row
// starts from the same interrupted download.
TEST_F(RealEngineTest, APlantedLinkIsNeverWrittenThrough) {
    const std::string content = Pattern(8 * 1024 * 1024, 31);
    Files.ServeFile("/planted.bin", content, 32 * 1024, 50ms);
    {
        auto client = ReadyClient();
        ASSERT_NO_FATAL_FAILURE(StopTheEngineGracefullyAfter(*client, Request(Files.Url("/planted.bin"), "planted.bin"),
                                                             1024 * 1024, Downloads / "planted.bin.downloading.aria2"));
    }
    const fs::path partial = Downloads / "planted.bin.downloading";
    const fs::path control = Downloads / "planted.bin.downloading.aria2";
    const fs::path scratch = Downloads / "planted.bin.downloading.aria2__temp";
    ASSERT_TRUE(fs::exists(partial));
    ASSERT_TRUE(fs::exists(control));
    const std::string partialBytes = ReadFile(partial);
    const std::string controlBytes = ReadFile(control);
    Files.ServeFile("/planted.bin", content);

    const fs::path outside = _dir.Path() / "outside" / "keep.bin";
    const std::string outsideBytes = Pattern(300 * 1000, 5);
    struct Row {
        std::string Case;
        std::function<void()> Plant;
        bool Resumed; // the bytes of the interrupted run are kept
    };
    const std::vector<Row> rows = {
        {"the partial is a symbolic link",
         [&] {
             fs::remove(partial);
             fs::create_symlink(outside, partial);
         },
         false},
        {"the partial is a hard link",
         [&] {
             fs::remove(partial);
             fs::create_hard_link(outside, partial);
         },
         false},
        {"the control file is a symbolic link",
         [&] {
             fs::remove(control);
             fs::create_symlink(outside, control);
         },
         false},
        {"the control file's scratch copy is a symbolic link", [&] { fs::create_symlink(outside, scratch); }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Case);
        fs::remove_all(Downloads);
        fs::remove_all(outside.parent_path());
        WriteFile(outside, outsideBytes);
        WriteFile(partial, partialBytes);
        WriteFile(control, controlBytes);
        row.Plant();
        Files.ResetCounts();

        {
            auto client = ReadyClient();
            EXPECT_NO_THROW(client->AddAndMonitorAsync(
                Request(Files.Url("/planted.bin"), "planted.bin"), [](const Aria2Progress&) {}, 100ms));
        }

        EXPECT_TRUE(ReadFile(outside) == outsideBytes)
            << "the file outside holds " << ReadFile(outside).size() << " bytes";
        EXPECT_EQ(fs::hard_link_count(outside), 1u);
        EXPECT_TRUE(ReadFile(Downloads / "planted.bin") == content);
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(Downloads)) left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"planted.bin"});
        if (row.Resumed) {
            // Only the rest was asked for (the first request only learns the size).
            const auto ranges = Files.Ranges();
            ASSERT_GE(ranges.size(), 2u);
            for (std::size_t i = 1; i < ranges.size(); ++i) {
                EXPECT_TRUE(ranges[i].rfind("bytes=", 0) == 0 && ranges[i].rfind("bytes=0-", 0) != 0)
                    << "[" << ranges[i] << "]";
            }
        } else {
            EXPECT_GE(Files.BytesSent(), content.size());
        }
    }
}

// A partial without its control file, whatever its size, is never passed off
// as (part of) the download: the file in place afterwards is the server's.
TEST_F(RealEngineTest, AStalePartialNeverEndsUpInTheDownload) {
    const std::string content = Pattern(3 * 1024 * 1024 + 5, 21);
    Files.AddFile("/stale.bin", content);
    for (const std::size_t staleSize : {std::size_t{1024 * 1024}, content.size(), content.size() + 4096}) {
        SCOPED_TRACE("stale partial of " + std::to_string(staleSize) + " bytes");
        WriteFile(Downloads / "stale.bin.downloading", Pattern(staleSize, 99));
        Files.ResetCounts();
        {
            auto client = ReadyClient();
            client->AddAndMonitorAsync(
                Request(Files.Url("/stale.bin"), "stale.bin"), [](const Aria2Progress&) {}, 100ms);
        }
        EXPECT_TRUE(ReadFile(Downloads / "stale.bin") == content);
        EXPECT_GE(Files.BytesSent(), content.size());
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(Downloads)) left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"stale.bin"});
        fs::remove(Downloads / "stale.bin");
    }
}

TEST_F(RealEngineTest, CancellationMidDownloadLeavesThePartialFile) {
    Files.AddSlowFile("/slow.bin", Pattern(4 * 1024 * 1024), 16 * 1024, 100ms);
    auto client = ReadyClient();
    std::stop_source source;
    EXPECT_THROW(client->AddAndMonitorAsync(
                     Request(Files.Url("/slow.bin"), "slow.bin"),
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
    info.Arguments = {"--enable-rpc",
                      "--rpc-listen-all=false",
                      "--rpc-listen-port=" + std::to_string(Port),
                      "--rpc-secret=foreign",
                      "--no-conf",
                      "--stop-with-process=" + std::to_string(::getpid())};
    info.Job = &job;
    auto foreign = platform::Process::Start(info);
    ASSERT_TRUE(WaitUntil([&] {
        httplib::Client probe("127.0.0.1", Port);
        return static_cast<bool>(probe.Post("/jsonrpc", "{}", "application/json"));
    }));

    const std::string taken = "Another program answers on the download engine's RPC port " + std::to_string(Port) +
                              "; the engine this client started is not the one listening there.";
    {
        SCOPED_TRACE("our engine cannot listen and ends");
        Aria2RpcDownloader client(Engine, Port);
        client.StartAria2c(Downloads);
        EXPECT_EQ(MessageOf<velquist::utils::Aria2PortTakenError>([&] { client.WaitForRpcReadyAsync(3s); }), taken);
    }
    {
        SCOPED_TRACE("an engine that stays up");
        TempDir other;
        fs::create_directories(other.Path() / "EXE");
        Aria2RpcDownloader client(MakeFakeEngine(other.Path(), "sleep 30"), Port);
        client.StartAria2c(Downloads);
        EXPECT_EQ(MessageOf<velquist::utils::Aria2PortTakenError>([&] { client.WaitForRpcReadyAsync(1s); }), taken);
    }
    EXPECT_FALSE(foreign->HasExited());
    job.Close();
    EXPECT_TRUE(foreign->WaitForExit(2000ms));
}

// Another user's aria2c without a secret (it accepts any token) on the port
// answers every probe; it must not be mistaken for ours, and nothing may be
// added to it.
TEST_F(RealEngineTest, AForeignEngineWithoutASecretIsNeverUsed) {
    platform::KillOnCloseJob job;
    platform::ProcessStartInfo info;
    info.FileName = SystemAria2c().string();
    info.Arguments = {"--enable-rpc",
                      "--rpc-listen-all=false",
                      "--rpc-listen-port=" + std::to_string(Port),
                      "--no-conf",
                      "--dir=" + (Downloads / "foreign").string(),
                      "--stop-with-process=" + std::to_string(::getpid())};
    info.Job = &job;
    auto foreign = platform::Process::Start(info);
    const auto call = [&](const std::string& method, nlohmann::json params) {
        httplib::Client client("127.0.0.1", Port);
        const auto result = client.Post(
            "/jsonrpc", nlohmann::json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", method}, {"params", params}}.dump(),
            "application/json");
        return result ? nlohmann::json::parse(result->body, nullptr, false) : nlohmann::json();
    };
    ASSERT_TRUE(WaitUntil([&] { return call("aria2.getVersion", nlohmann::json::array()).contains("result"); }));

    Files.AddFile("/driver.exe", Pattern(1024 * 1024));
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        Aria2RpcDownloader client(Engine, Port);
        client.StartAria2c(Downloads);
        EXPECT_THROW(client.WaitForRpcReadyAsync(3s), velquist::utils::Aria2PortTakenError);
        EXPECT_THROW(
            client.AddAndMonitorAsync(Request(Files.Url("/driver.exe"), "driver.exe"), [](const Aria2Progress&) {}),
            platform::InvalidOperationError);
    }

    // The foreign engine never got a download, and the file server never a request.
    EXPECT_EQ(call("aria2.tellActive", nlohmann::json::array())["result"], nlohmann::json::array());
    EXPECT_EQ(call("aria2.tellWaiting", {0, 100})["result"], nlohmann::json::array());
    EXPECT_EQ(call("aria2.tellStopped", {0, 100})["result"], nlohmann::json::array());
    EXPECT_TRUE(Files.Ranges().empty());
    EXPECT_FALSE(fs::exists(Downloads / "driver.exe"));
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
            client.AddAndMonitorAsync(
                Request(Files.Url("/" + name), name), [](const Aria2Progress&) {}, 100ms);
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
