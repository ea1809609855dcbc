// One whole download through the runner, as the pages use it.
#include <gtest/gtest.h>

#include <velquist/platform/Errors.h>

#include "Aria2TestSupport.h"
#include "Utils/Aria2DownloadRunner.h"

using namespace aria2test;
using velquist::utils::Aria2DownloadRunner;
using velquist::utils::Aria2NotFoundError;
using velquist::utils::Aria2Progress;
using velquist::utils::DownloadRunOptions;
using velquist::utils::DownloadTransferError;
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
        Options.OnProgress = [this](const Aria2Progress& p) {
            Events.push_back("progress " + p.Status);
        };
        Options.OnEngineReady = [this] { Events.push_back("ready"); };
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
