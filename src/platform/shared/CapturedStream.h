#pragma once
// What a drain thread reads from one of a child's output pipes: kept whole,
// handed on line by line, and marked finished at the end of the pipe. Shared
// by the Win32 and POSIX process implementations.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace velquist::platform::process_detail {

class CapturedStream {
public:
    explicit CapturedStream(std::function<void(std::string_view)> onLine) : _onLine(std::move(onLine)) {}

    // Drain thread only.
    void Append(const char* data, std::size_t size) {
        {
            std::lock_guard lock(_mutex);
            _text.append(data, size);
        }
        if (_onLine) SplitLines(std::string_view(data, size));
    }

    // Drain thread only: the pipe has ended (or the drain was stopped).
    void Finish() {
        if (_onLine && !_pending.empty()) {
            std::string last;
            last.swap(_pending);
            Deliver(last);
        }
        {
            std::lock_guard lock(_mutex);
            _finished = true;
        }
        _finishedChanged.notify_all();
    }

    // A stream that is never drained counts as finished.
    void MarkFinished() {
        std::lock_guard lock(_mutex);
        _finished = true;
    }

    bool WaitFinished(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(_mutex);
        return _finishedChanged.wait_until(lock, deadline, [this] { return _finished; });
    }

    void WaitFinished() {
        std::unique_lock lock(_mutex);
        _finishedChanged.wait(lock, [this] { return _finished; });
    }

    std::string Text() const {
        std::lock_guard lock(_mutex);
        return _text;
    }

private:
    void SplitLines(std::string_view chunk) {
        for (char c : chunk) {
            if (_afterCarriageReturn && c == '\n') {
                // The second half of "\r\n": the line was delivered at the '\r'.
                _afterCarriageReturn = false;
                continue;
            }
            _afterCarriageReturn = false;
            if (c == '\n' || c == '\r') {
                _afterCarriageReturn = c == '\r';
                std::string line;
                line.swap(_pending);
                Deliver(line);
            } else {
                _pending.push_back(c);
            }
        }
    }

    // The drain must go on whatever a callback does, or the child could block
    // on a full pipe: what a callback throws is dropped.
    void Deliver(std::string_view line) noexcept {
        try {
            _onLine(line);
        } catch (...) {}
    }

    std::function<void(std::string_view)> _onLine;
    std::string _pending;
    bool _afterCarriageReturn = false;

    mutable std::mutex _mutex;
    std::condition_variable _finishedChanged;
    std::string _text;
    bool _finished = false;
};

} // namespace velquist::platform::process_detail
