#pragma once
// Files served over HTTP on 127.0.0.1 for download tests (cpp-httplib).
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "LoopbackServer.h"

namespace velquist::testsupport {

// Packages on 127.0.0.1. Paths can be held: their request waits until released.
class PackageServer {
public:
    PackageServer() {
        _server.Get(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            std::shared_ptr<const std::string> content;
            {
                std::unique_lock lock(_mutex);
                _requests.push_back(req.path);
                _changed.notify_all();
                _changed.wait(lock, [&] { return _held.count(req.path) == 0 || _stopping; });
                const auto found = _files.find(req.path);
                if (found != _files.end()) content = found->second;
            }
            if (!content) {
                res.status = 404;
                return;
            }
            // Sent in pieces (Range requests answered), so a client sees the transfer progress.
            res.set_content_provider(content->size(), "application/octet-stream",
                                     [content](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                         return sink.write(content->data() + offset,
                                                           std::min<std::size_t>(length, 64 * 1024));
                                     });
        });
        _port = velquist::testsupport::StartOnLoopback(_server, _thread);
    }
    ~PackageServer() {
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
        }
        _changed.notify_all();
        _server.stop();
        _thread.join();
    }
    void Put(const std::string& path, std::string content) {
        std::lock_guard lock(_mutex);
        _files[path] = std::make_shared<const std::string>(std::move(content));
    }
    // Later requests for the path get 404.
    void Remove(const std::string& path) {
        std::lock_guard lock(_mutex);
        _files.erase(path);
    }
    void Hold(const std::string& path) {
        std::lock_guard lock(_mutex);
        _held.insert(path);
    }
    void Release(const std::string& path) {
        {
            std::lock_guard lock(_mutex);
            _held.erase(path);
        }
        _changed.notify_all();
    }
    // The distinct paths asked for, in order.
    std::vector<std::string> Requests() const {
        std::lock_guard lock(_mutex);
        std::vector<std::string> distinct;
        for (const auto& path : _requests) {
            if (std::find(distinct.begin(), distinct.end(), path) == distinct.end()) distinct.push_back(path);
        }
        return distinct;
    }
    void ClearRequests() {
        std::lock_guard lock(_mutex);
        _requests.clear();
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(_port); }
    std::string Url(const std::string& path) const { return Base() + path; }

private:
    httplib::Server _server;
    std::thread _thread;
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    std::map<std::string, std::shared_ptr<const std::string>> _files;
    std::set<std::string> _held;
    std::vector<std::string> _requests;
    bool _stopping = false;
    int _port = 0;
};

} // namespace velquist::testsupport
