#pragma once
// Shared parts of the download tests: temporary folders, a program folder
// with the engine linked in, free loopback ports, a scripted JSON-RPC server,
// a file server, and the check that no engine of the test is left running.
#include <gtest/gtest.h>

#include <httplib.h>

#include "velquist/core/Utils/DownloadRequest.h"
#include "LoopbackPort.h"
#include "LoopbackServer.h"
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <optional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace aria2test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline velquist::utils::DownloadRequest Request(const std::string& url, std::optional<std::string> out = std::nullopt) {
    velquist::utils::DownloadRequest r;
    r.Url = url;
    r.OutFileName = std::move(out);
    return r;
}

inline fs::path SystemAria2c() { return VELQUIST_SYSTEM_ARIA2C; }

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        _path = fs::temp_directory_path() / ("velquist-dl-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
        fs::create_directories(_path);
    }
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& Path() const { return _path; }

private:
    fs::path _path;
};

inline void WriteFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// "<folder>/EXE/aria2c" as a link to the system's engine.
inline fs::path MakeProgramFolderWithEngine(const fs::path& folder) {
    fs::create_directories(folder / "EXE");
    fs::create_symlink(SystemAria2c(), folder / "EXE" / "aria2c");
    return folder;
}

// "<folder>/EXE/aria2c" as a shell script standing in for the engine.
inline fs::path MakeFakeEngine(const fs::path& folder, const std::string& script) {
    const fs::path path = folder / "EXE" / "aria2c";
    WriteFile(path, "#!/bin/sh\n" + script + "\n");
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

inline int FreePort() { return velquist::testing::FreeLoopbackPort(); }

struct ChildInfo {
    int Pid;
    std::string Name;
    char State;
};

// The live (not zombie) children of this test process.
inline std::vector<ChildInfo> LiveChildren() {
    std::vector<ChildInfo> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = ReadFile(entry.path() / "stat");
        const auto open = stat.find('(');
        const auto close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 >= stat.size()) continue;
        std::istringstream rest(stat.substr(close + 2));
        char state = '?';
        int ppid = 0;
        rest >> state >> ppid;
        if (ppid == ::getpid() && state != 'Z' && state != 'X') {
            children.push_back({std::stoi(name), stat.substr(open + 1, close - open - 1), state});
        }
    }
    return children;
}

inline std::vector<int> LiveChildrenNamed(const std::string& name) {
    std::vector<int> pids;
    for (const auto& child : LiveChildren()) {
        if (child.Name == name) pids.push_back(child.Pid);
    }
    return pids;
}

inline std::string CommandLineOf(int pid) {
    std::string raw = ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
    for (char& c : raw) {
        if (c == '\0') c = ' ';
    }
    return raw;
}

// Waits up to `limit` for `done`; true when it came.
template <typename TDone>
bool WaitUntil(TDone done, std::chrono::milliseconds limit = 5000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return done();
}

// Every test that starts an engine checks at its end that none is left.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The engine's configuration file goes to the temporary folder.
        _tmp = std::make_unique<TempDir>();
        const char* old = std::getenv("TMPDIR");
        _oldTmp = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("TMPDIR", _tmp->Path().c_str(), 1);
    }
    void TearDown() override {
        EXPECT_TRUE(WaitUntil([] { return LiveChildrenNamed("aria2c").empty() && LiveChildrenNamed("sleep").empty(); }))
            << "an engine of this test is still running";
        if (_oldTmp) {
            ::setenv("TMPDIR", _oldTmp->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }
    fs::path SecretFolder() const { return _tmp->Path(); }
    // What the engine of the client's current start reports as "conf-path".
    std::string ConfPath() const {
        const auto files = SecretFiles();
        return files.size() == 1 ? files.front().string() : std::string("<no single configuration file>");
    }
    std::vector<fs::path> SecretFiles() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(_tmp->Path())) {
            if (entry.path().filename().string().rfind("velquist-aria2c-", 0) == 0) files.push_back(entry.path());
        }
        return files;
    }

private:
    std::unique_ptr<TempDir> _tmp;
    std::optional<std::string> _oldTmp;
};

// A JSON-RPC endpoint on 127.0.0.1 whose answers the test scripts. It
// records every request.
class FakeRpcServer {
public:
    struct Answer {
        int Status = 200;
        std::string Body;
        std::chrono::milliseconds Delay{0};
    };
    using Script = std::function<Answer(const nlohmann::json& request)>;

    FakeRpcServer(int port, Script script) : _script(std::move(script)) {
        _server.Post("/jsonrpc", [this](const httplib::Request& req, httplib::Response& res) {
            nlohmann::json body = nlohmann::json::parse(req.body, nullptr, false);
            {
                std::lock_guard lock(_mutex);
                _requests.push_back(body);
                _times.push_back(std::chrono::steady_clock::now());
                _contentTypes.push_back(req.get_header_value("Content-Type"));
                _accepts.push_back(req.get_header_value("Accept"));
            }
            Answer answer = _script(body);
            if (answer.Delay.count() > 0) std::this_thread::sleep_for(answer.Delay);
            res.status = answer.Status;
            res.set_content(answer.Body, "application/json");
        });
        velquist::testsupport::StartOnLoopback(_server, _thread, port);
    }
    ~FakeRpcServer() {
        _server.stop();
        _thread.join();
    }

    std::vector<nlohmann::json> Requests() {
        std::lock_guard lock(_mutex);
        return _requests;
    }
    std::vector<std::chrono::steady_clock::time_point> Times() {
        std::lock_guard lock(_mutex);
        return _times;
    }
    std::vector<std::string> ContentTypes() {
        std::lock_guard lock(_mutex);
        return _contentTypes;
    }
    std::vector<std::string> Accepts() {
        std::lock_guard lock(_mutex);
        return _accepts;
    }
    std::vector<std::string> Methods() {
        std::vector<std::string> methods;
        for (const auto& r : Requests()) methods.push_back(r.value("method", ""));
        return methods;
    }

private:
    Script _script;
    httplib::Server _server;
    std::thread _thread;
    std::mutex _mutex;
    std::vector<nlohmann::json> _requests;
    std::vector<std::chrono::steady_clock::time_point> _times;
    std::vector<std::string> _contentTypes;
    std::vector<std::string> _accepts;
};

inline std::string Reply(const nlohmann::json& request, const nlohmann::json& result) {
    return nlohmann::json{{"id", request.value("id", 0)}, {"jsonrpc", "2.0"}, {"result", result}}.dump();
}

inline std::string ErrorReply(const nlohmann::json& request, int code, const std::string& message) {
    return nlohmann::json{
        {"id", request.value("id", 0)}, {"jsonrpc", "2.0"}, {"error", {{"code", code}, {"message", message}}}}
        .dump();
}

inline std::string Status(const nlohmann::json& request, const std::string& status, const std::string& total = "100",
                          const std::string& completed = "50", const std::string& speed = "10") {
    return Reply(
        request,
        {{"status", status}, {"totalLength", total}, {"completedLength", completed}, {"downloadSpeed", speed}});
}

inline std::string Version(const nlohmann::json& request) {
    return Reply(request, {{"version", "1.36.0"}, {"enabledFeatures", {"HTTPS"}}});
}

// "aria2/1.36.0" is the engine's own peer agent when no configuration sets one.
inline std::string GlobalOptions(const nlohmann::json& request, const std::string& confPath,
                                 const std::string& peerAgent = "aria2/1.36.0") {
    return Reply(request,
                 {{"conf-path", confPath}, {"dir", "/tmp"}, {"peer-agent", peerAgent}, {"rpc-listen-port", "6800"}});
}

// The value of `key` in an engine configuration file ("key=value" lines), or
// "" when the file cannot be read or has no such line.
inline std::string ConfValue(const fs::path& confFile, const std::string& key) {
    std::ifstream in(confFile);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    }
    return "";
}

// The answers of an engine to the readiness wait: getVersion, and
// getGlobalOption with the configuration file `confPath` gives and the peer
// agent that file sets, as the engine that read it reports them.
inline std::optional<std::string> ReadinessReply(const nlohmann::json& request,
                                                 const std::function<std::string()>& confPath) {
    const std::string method = request.value("method", "");
    if (method == "aria2.getVersion") return Version(request);
    if (method == "aria2.getGlobalOption") {
        const std::string path = confPath();
        return GlobalOptions(request, path, ConfValue(path, "peer-agent"));
    }
    return std::nullopt;
}

// The configuration file on the command line of a live engine of this test,
// as any local user can read it from /proc; "" when there is none.
inline std::string ConfPathFromProc() {
    for (const int pid : LiveChildrenNamed("aria2c")) {
        std::istringstream words(CommandLineOf(pid));
        std::string word;
        while (words >> word) {
            if (word.rfind("--conf-path=", 0) == 0) return word.substr(12);
        }
    }
    return "";
}

// The start of an aria2 control file (".aria2") that records `total` bytes;
// version 1 is big-endian, version 0 little-endian.
inline std::string ControlFile(std::uint64_t total, int version = 1) {
    std::string bytes;
    const auto put = [&](std::uint64_t value, int size) {
        for (int i = 0; i < size; ++i) {
            const int shift = version == 1 ? (size - 1 - i) * 8 : i * 8;
            bytes += static_cast<char>((value >> shift) & 0xFF);
        }
    };
    put(static_cast<std::uint64_t>(version), 2);
    put(0, 4);           // extension
    put(0, 4);           // no info hash
    put(1024 * 1024, 4); // piece length
    put(total, 8);
    put(0, 8); // uploaded
    put(0, 4); // no bitfield
    put(0, 4); // no piece in flight
    return bytes;
}

// How many pieces, and blocks of pieces in flight, an aria2 control file
// records as done (version 1, big-endian, as the engine writes it); none when
// the file cannot be read as one.
inline std::optional<std::size_t> DoneBlocksInControlFile(const fs::path& file) {
    const std::string bytes = ReadFile(file);
    std::size_t at = 0;
    bool whole = true;
    const auto skip = [&](std::uint64_t size) {
        if (size > bytes.size() - at) {
            whole = false;
            at = bytes.size();
            return false;
        }
        at += static_cast<std::size_t>(size);
        return true;
    };
    const auto number = [&](std::size_t size) {
        const std::size_t start = at;
        std::uint64_t value = 0;
        if (!skip(size)) return value;
        for (std::size_t i = start; i < at; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
        return value;
    };
    const auto doneBits = [&](std::uint64_t length) {
        const std::size_t start = at;
        std::size_t done = 0;
        if (!skip(length)) return done;
        for (std::size_t i = start; i < at; ++i) done += std::popcount(static_cast<unsigned char>(bytes[i]));
        return done;
    };
    if (number(2) != 1) return std::nullopt;
    number(4);       // extension
    skip(number(4)); // info hash
    skip(4 + 8 + 8); // piece length, total length, uploaded
    std::size_t done = doneBits(number(4));
    const std::uint64_t inFlight = number(4);
    for (std::uint64_t i = 0; i < inFlight && whole; ++i) {
        skip(4 + 4); // index, length
        done += doneBits(number(4));
    }
    if (!whole || at != bytes.size()) return std::nullopt;
    return done;
}

// Serves generated files on 127.0.0.1 (with Range support) and counts the
// bytes it sends.
class FileServer {
public:
    FileServer() {
        _server.set_keep_alive_max_count(100);
        _port = velquist::testsupport::StartOnLoopback(_server, _thread);
    }
    ~FileServer() {
        _stopping = true;
        _server.stop();
        _thread.join();
    }

    // A file served whole, with Range requests answered.
    void AddFile(const std::string& path, std::string content) {
        auto shared = std::make_shared<std::string>(std::move(content));
        _server.Get(path, [this, shared](const httplib::Request& req, httplib::Response& res) {
            RecordRange(req);
            res.set_content_provider(shared->size(), "application/octet-stream",
                                     [this, shared](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                         const std::size_t n = std::min<std::size_t>(length, 64 * 1024);
                                         _bytesSent += n;
                                         return sink.write(shared->data() + offset, n);
                                     });
        });
    }

    // A file whose content and pace can change between downloads: served
    // slowly (`chunk` bytes every `pause`) when `chunk` is not 0. Without
    // `answersRanges` every request gets status 200 and the whole file, as
    // from a server that ignores Range.
    void ServeFile(const std::string& path, std::string content, std::size_t chunk = 0,
                   std::chrono::milliseconds pause = std::chrono::milliseconds(0), bool answersRanges = true) {
        auto entry = std::make_shared<const Served>(Served{std::move(content), chunk, pause, answersRanges});
        bool registered = false;
        {
            std::lock_guard lock(_mutex);
            registered = _served.count(path) > 0;
            _served[path] = entry;
        }
        if (registered) return;
        _server.Get(path, [this, path](const httplib::Request& req, httplib::Response& res) {
            RecordRange(req);
            std::shared_ptr<const Served> now;
            {
                std::lock_guard lock(_mutex);
                now = _served[path];
            }
            // cpp-httplib answers the ranges it parsed itself; without them it
            // sends status 200 and the whole body.
            if (!now->AnswersRanges) const_cast<httplib::Request&>(req).ranges.clear();
            res.set_content_provider(now->Content.size(), "application/octet-stream",
                                     [this, now](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                         if (_stopping) return false;
                                         if (now->Chunk > 0) std::this_thread::sleep_for(now->Pause);
                                         const std::size_t n =
                                             std::min<std::size_t>(length, now->Chunk > 0 ? now->Chunk : 64 * 1024);
                                         _bytesSent += n;
                                         return sink.write(now->Content.data() + offset, n);
                                     });
        });
    }

    // A file sent slowly: `chunk` bytes every `pause`.
    void AddSlowFile(const std::string& path, std::string content, std::size_t chunk, std::chrono::milliseconds pause) {
        auto shared = std::make_shared<std::string>(std::move(content));
        _server.Get(path, [this, shared, chunk, pause](const httplib::Request& req, httplib::Response& res) {
            RecordRange(req);
            res.set_content_provider(
                shared->size(), "application/octet-stream",
                [this, shared, chunk, pause](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    if (_stopping) return false;
                    std::this_thread::sleep_for(pause);
                    const std::size_t n = std::min(length, chunk);
                    _bytesSent += n;
                    return sink.write(shared->data() + offset, n);
                });
        });
    }

    // Answers with a redirect to `target`.
    void AddRedirect(const std::string& path, const std::string& target) {
        _server.Get(path, [this, target](const httplib::Request& req, httplib::Response& res) {
            RecordRange(req);
            res.set_redirect(target);
        });
    }

    // Announces `size` bytes, sends a few and drops the connection.
    void AddDroppingFile(const std::string& path, std::size_t size) {
        _server.Get(path, [this, size](const httplib::Request& req, httplib::Response& res) {
            RecordRange(req);
            res.set_content_provider(size, "application/octet-stream",
                                     [](std::size_t, std::size_t, httplib::DataSink& sink) {
                                         sink.write("partial", 7);
                                         return false;
                                     });
        });
    }

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(_port) + path; }
    std::size_t BytesSent() const { return _bytesSent; }
    void ResetCounts() {
        std::lock_guard lock(_mutex);
        _ranges.clear();
        _bytesSent = 0;
    }
    std::vector<std::string> Ranges() {
        std::lock_guard lock(_mutex);
        return _ranges;
    }

private:
    void RecordRange(const httplib::Request& req) {
        std::lock_guard lock(_mutex);
        _ranges.push_back(req.get_header_value("Range"));
    }

    struct Served {
        std::string Content;
        std::size_t Chunk;
        std::chrono::milliseconds Pause;
        bool AnswersRanges;
    };

    httplib::Server _server;
    int _port = 0;
    std::thread _thread;
    std::map<std::string, std::shared_ptr<const Served>> _served;
    std::atomic<bool> _stopping{false};
    std::atomic<std::size_t> _bytesSent{0};
    std::mutex _mutex;
    std::vector<std::string> _ranges;
};

inline std::string Pattern(std::size_t size, unsigned seed = 7) {
    std::string data(size, '\0');
    std::mt19937 random(seed);
    for (auto& c : data) c = static_cast<char>(random());
    return data;
}

} // namespace aria2test
