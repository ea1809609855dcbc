#include <velquist/platform/Errors.h>
#include <velquist/platform/Process.h>

#include <mutex>

#include "velquist/hardware/ICommandRunner.h"

namespace velquist::hardware {

namespace {

// The tools translate their labels and write decimal commas under other
// locales; the parsers read the C locale's English words and points.
const std::vector<std::pair<std::string, std::string>> kToolEnvironment = {{"LC_ALL", "C"}};

class ProcessCommandRunner final : public ICommandRunner {
public:
    explicit ProcessCommandRunner(std::chrono::milliseconds runLimit) : _runLimit(runLimit) {}

    std::string Run(const std::string& fileName, const std::vector<std::string>& arguments) override {
        platform::ProcessStartInfo info;
        info.FileName = fileName;
        info.Arguments = arguments;
        info.Environment = kToolEnvironment;
        auto process = platform::Process::Start(info);
        if (!process->WaitForExit(_runLimit)) {
            process->Kill(true);
            throw platform::TimeoutError("'" + fileName + "' did not end within the time limit.");
        }
        return process->StandardOutput();
    }

    bool RunWithLineHandlers(const std::string& fileName, const std::vector<std::string>& arguments,
                             const LineHandler& output, const LineHandler& error,
                             std::chrono::milliseconds timeout) override {
        // The gate keeps a late line away from handlers whose owner has
        // already taken its results.
        struct Gate {
            std::mutex mutex;
            bool open = true;
        };
        auto gate = std::make_shared<Gate>();
        auto guarded = [gate](const LineHandler& handler) {
            return [gate, handler](std::string_view line) {
                std::lock_guard lock(gate->mutex);
                if (gate->open && handler) handler(line);
            };
        };
        platform::ProcessStartInfo info;
        info.FileName = fileName;
        info.Arguments = arguments;
        info.Environment = kToolEnvironment;
        info.OutputLine = guarded(output);
        info.ErrorLine = guarded(error);
        auto process = platform::Process::Start(info);
        // The platform's wait covers the exit and the end of both streams; once
        // the program has ended, each stream gets its own time-out as well.
        bool ended = process->WaitForExit(timeout);
        if (!ended && process->HasExited()) ended = process->WaitForExit(2 * timeout);
        {
            std::lock_guard lock(gate->mutex);
            gate->open = false;
        }
        return ended;
    }

private:
    std::chrono::milliseconds _runLimit;
};

} // namespace

std::shared_ptr<ICommandRunner> CreateProcessCommandRunner(std::chrono::milliseconds runLimit) {
    return std::make_shared<ProcessCommandRunner>(runLimit);
}

} // namespace velquist::hardware
