#pragma once
// Starting the test child and waiting until it is running.
//
// Under Wine a console child starts a console host of its own while it loads,
// and hands it the output pipes. A child ended in the middle of that (by a kill
// or by its job closing) can leave the host running with the pipes open, so
// the drains, and every wait for the child's exit, never end. Tests that end a
// child therefore wait for it to say it runs: the "ready" mode prints "ready"
// once its main code has begun.
#include <velquist/platform/Process.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace velquist::tests {

// Starts the child and returns once, for every prefix, a line of its output
// starting with that prefix has come (one line per prefix, in any order); the
// matching lines in prefix order go to `matched`. Throws after 20 s without them.
inline std::unique_ptr<platform::Process> StartAndAwaitLines(platform::ProcessStartInfo info,
                                                             std::vector<std::string> prefixes,
                                                             std::vector<std::string>* matched = nullptr) {
    struct Seen {
        std::mutex Mutex;
        std::condition_variable Changed;
        std::vector<std::string> Prefixes;
        std::vector<std::string> Lines; // one per prefix, empty until seen
        std::size_t Left = 0;
    };
    auto seen = std::make_shared<Seen>();
    seen->Prefixes = std::move(prefixes);
    seen->Lines.resize(seen->Prefixes.size());
    seen->Left = seen->Prefixes.size();
    auto previous = std::move(info.OutputLine);
    info.OutputLine = [seen, previous](std::string_view line) {
        {
            std::lock_guard lock(seen->Mutex);
            for (std::size_t i = 0; i < seen->Prefixes.size(); ++i) {
                if (seen->Lines[i].empty() && line.rfind(seen->Prefixes[i], 0) == 0) {
                    seen->Lines[i] = std::string(line);
                    --seen->Left;
                    break;
                }
            }
        }
        seen->Changed.notify_all();
        if (previous) previous(line);
    };
    auto process = platform::Process::Start(info);
    std::unique_lock lock(seen->Mutex);
    if (!seen->Changed.wait_for(lock, std::chrono::seconds(20), [&] { return seen->Left == 0; })) {
        lock.unlock();
        process->Kill(true);
        throw std::runtime_error("the child did not print what it prints once it runs");
    }
    if (matched) *matched = seen->Lines;
    return process;
}

// The child in "ready" mode, sleeping MS milliseconds once it has said so.
inline std::unique_ptr<platform::Process> StartReadySleeper(platform::ProcessStartInfo info, int milliseconds) {
    info.Arguments = {"ready", std::to_string(milliseconds)};
    return StartAndAwaitLines(std::move(info), {"ready"});
}

// The child in "grandchild" mode, once both it and its grandchild run.
struct ChildWithGrandchild {
    std::unique_ptr<platform::Process> Child;
    int GrandchildId = 0;
};

inline ChildWithGrandchild StartWithGrandchild(platform::ProcessStartInfo info, int milliseconds) {
    info.Arguments = {"grandchild", std::to_string(milliseconds)};
    std::vector<std::string> lines;
    ChildWithGrandchild result;
    // The grandchild shares the child's output, so its "ready" comes through it.
    result.Child = StartAndAwaitLines(std::move(info), {"grandchild ", "ready"}, &lines);
    result.GrandchildId = std::stoi(lines[0].substr(11));
    return result;
}

} // namespace velquist::tests
