// The real command runner on real child processes (small shell scripts).
#if !defined(_WIN32)
#include <gtest/gtest.h>
#include <velquist/platform/Errors.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "velquist/hardware/ICommandRunner.h"
#include "velquist/hardware/Linux/PlatformHardwareInfo.h"
#include "TestSupport.h"

using namespace velquist::hardware;
using namespace velquist::hardware::testing;
using namespace std::chrono_literals;

namespace {

std::string Script(const TempDir& dir, const std::string& name, const std::string& body) {
    auto path = dir / name;
    WriteFile(path, "#!/bin/sh\n" + body);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path.string();
}

} // namespace

TEST(ProcessCommandRunner, RunReturnsOutputWithTheCLocaleAndDropsStandardError) {
    TempDir dir;
    auto tool = Script(dir, "tool", "echo \"locale=$LC_ALL args=$1|$2\"\necho noise >&2\nprintf 'x\\r\\n'\nexit 3\n");
    auto runner = CreateProcessCommandRunner();
    EXPECT_EQ(runner->Run(tool, {"-C", "two words"}), "locale=C args=-C|two words\nx\r\n");
}

TEST(ProcessCommandRunner, MissingProgramThrowsAndReadProcessOutputGivesEmpty) {
    TempDir dir;
    auto runner = CreateProcessCommandRunner();
    EXPECT_THROW(runner->Run((dir / "no-such-tool").string(), {}), std::exception);
    SystemSources sources;
    sources.CommandRunner = runner;
    sources.Root = dir.Path();
    Linux::PlatformHardwareInfo backEnd(sources);
    EXPECT_EQ(backEnd.ReadProcessOutput((dir / "no-such-tool").string(), {}), "");
}

TEST(ProcessCommandRunner, HungToolIsKilledAtTheRunLimit) {
    TempDir dir;
    auto tool = Script(dir, "hang", "echo started\nexec sleep 30\n");
    auto runner = CreateProcessCommandRunner(300ms);
    auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(runner->Run(tool, {}), velquist::platform::TimeoutError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST(ProcessCommandRunner, LineHandlersGetBothStreamsInOrder) {
    TempDir dir;
    auto tool = Script(dir, "lines", "echo one\necho err1 >&2\nprintf 'two\\r\\nthree'\n");
    auto runner = CreateProcessCommandRunner();
    std::vector<std::string> out, err;
    bool ended = runner->RunWithLineHandlers(
        tool, {}, [&](std::string_view l) { out.emplace_back(l); }, [&](std::string_view l) { err.emplace_back(l); },
        10s);
    EXPECT_TRUE(ended);
    EXPECT_EQ(out, (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(err, (std::vector<std::string>{"err1"}));
}

TEST(ProcessCommandRunner, LineRunTimesOutAndNoLineArrivesAfterwards) {
    TempDir dir;
    auto tool = Script(dir, "slow", "echo early\nsleep 1\necho late\nsleep 2\n");
    auto runner = CreateProcessCommandRunner();
    std::mutex m;
    std::vector<std::string> out;
    auto start = std::chrono::steady_clock::now();
    bool ended = runner->RunWithLineHandlers(
        tool, {},
        [&](std::string_view l) {
            std::lock_guard lock(m);
            out.emplace_back(l);
        },
        [](std::string_view) {}, 200ms);
    EXPECT_FALSE(ended);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    std::this_thread::sleep_for(1500ms); // "late" is written in the meantime
    std::lock_guard lock(m);
    EXPECT_EQ(out, std::vector<std::string>{"early"});
}

TEST(ProcessCommandRunner, LinuxBackEndReadsAToolThroughTheRealRunner) {
    TempDir dir;
    auto lspci =
        Script(dir, "lspci", "echo '00:02.0 VGA compatible controller: Intel Corporation HD Graphics 620 (rev 02)'\n");
    // A runner that maps the tool's name to the script, then runs it for real.
    class Mapped : public ICommandRunner {
    public:
        Mapped(std::string script) : _script(std::move(script)), _real(CreateProcessCommandRunner()) {}
        std::string Run(const std::string& fileName, const std::vector<std::string>& args) override {
            if (fileName != "lspci") throw std::runtime_error("not installed");
            return _real->Run(_script, args);
        }
        bool RunWithLineHandlers(const std::string&, const std::vector<std::string>&, const LineHandler&,
                                 const LineHandler&, std::chrono::milliseconds) override {
            return false;
        }

    private:
        std::string _script;
        std::shared_ptr<ICommandRunner> _real;
    };
    SystemSources sources;
    sources.CommandRunner = std::make_shared<Mapped>(lspci);
    sources.Root = dir.Path();
    auto vcs = Linux::PlatformHardwareInfo(sources).GetVideoControllerList();
    ASSERT_EQ(vcs.size(), 1u);
    EXPECT_EQ(vcs[0].Manufacturer, "Intel Corporation");
    EXPECT_EQ(vcs[0].Name, " HD Graphics 620 (rev 02)");
}
#endif
