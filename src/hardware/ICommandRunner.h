#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velquist::hardware {

// Runs a command-line tool from an argument list (never through a shell).
// The back ends read every tool through this, so tests hand in recorded outputs.
class ICommandRunner {
public:
    using LineHandler = std::function<void(std::string_view line)>;

    virtual ~ICommandRunner() = default;

    // Runs the program to its end and returns its standard output as written;
    // standard error is read and dropped. The exit code is not looked at.
    // Throws when the program cannot be started or does not end in time.
    virtual std::string Run(const std::string& fileName, const std::vector<std::string>& arguments) = 0;

    // Hands each line of standard output and standard error (without its line
    // end) to the handlers as it arrives. Waits for the end of the program, then
    // of each stream, each wait at most `timeout`; true only when all three
    // ended in time. No handler is called after this returns. Throws when the
    // program cannot be started.
    virtual bool RunWithLineHandlers(const std::string& fileName, const std::vector<std::string>& arguments,
                                     const LineHandler& output, const LineHandler& error,
                                     std::chrono::milliseconds timeout) = 0;
};

// The real runner: child processes of the platform layer, LC_ALL=C in their
// environment, at most `runLimit` for a plain run (the child is killed then).
std::shared_ptr<ICommandRunner>
CreateProcessCommandRunner(std::chrono::milliseconds runLimit = std::chrono::seconds(60));

} // namespace velquist::hardware
