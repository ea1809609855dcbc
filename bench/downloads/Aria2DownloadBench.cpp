// Downloads one large file from a server on 127.0.0.1 twice per round: through
// Aria2DownloadRunner (URL check, engine start, RPC readiness, addUri, 1 s
// status polls, rename) and through a plain aria2c command line with the same
// transfer options, and prints the medians and their ratio.
//
// It also watches the engine's control file: aria2c removes it the moment the
// file is complete, so the time from then until the runner returns is what the
// 1 s status poll (and the rename and the engine's end) adds to a download.
//
// usage: download_bench [size in MiB, 1..65536, default 1024] [rounds, 1..99, default 5]
#include <httplib.h>

#include "LoopbackPort.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <velquist/platform/Process.h>

#include "velquist/core/Utils/Aria2DownloadRunner.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using velquist::utils::Aria2DownloadRunner;

namespace {

constexpr std::size_t Block = 1024 * 1024;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

constexpr const char* Usage = "usage: download_bench [size in MiB, 1..65536, default 1024] [rounds, 1..99, default 5]";

// A whole decimal number within [low, high], or none.
std::optional<long> Number(const char* text, long low, long high) {
    const std::string_view view(text);
    long value = 0;
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    if (error != std::errc() || end != view.data() + view.size() || value < low || value > high) return std::nullopt;
    return value;
}

// Times when the control file of `file` disappears after it has been seen:
// the moment the engine has the whole file.
class CompletionWatch {
public:
    explicit CompletionWatch(fs::path controlFile)
        : _controlFile(std::move(controlFile)), _thread([this] { Watch(); }) {}
    ~CompletionWatch() {
        _stop = true;
        _thread.join();
    }
    std::optional<Clock::time_point> Completed() const {
        if (!_done) return std::nullopt;
        return _completed;
    }

private:
    void Watch() {
        bool seen = false;
        while (!_stop) {
            std::error_code ec;
            const bool exists = fs::exists(_controlFile, ec);
            if (exists) seen = true;
            if (seen && !exists) {
                _completed = Clock::now();
                _done = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    fs::path _controlFile;
    Clock::time_point _completed;
    std::atomic<bool> _done{false};
    std::atomic<bool> _stop{false};
    std::thread _thread;
};

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && (std::string_view(argv[1]) == "-h" || std::string_view(argv[1]) == "--help")) {
        std::printf("%s\n", Usage);
        return 0;
    }
    const std::optional<long> mibArgument = argc > 1 ? Number(argv[1], 1, 65536) : std::optional<long>(1024);
    const std::optional<long> roundsArgument = argc > 2 ? Number(argv[2], 1, 99) : std::optional<long>(5);
    if (argc > 3 || !mibArgument || !roundsArgument) {
        std::fprintf(stderr, "%s\n", Usage);
        return 2;
    }
    const std::size_t mib = static_cast<std::size_t>(*mibArgument);
    const int rounds = static_cast<int>(*roundsArgument);
    const std::size_t size = mib * Block;

    // The content repeats one random block; Range requests are served from any offset.
    std::string block(Block, '\0');
    std::mt19937 random(42);
    for (auto& c : block) c = static_cast<char>(random());

    httplib::Server server;
    server.Get("/big.bin", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(size, "application/octet-stream",
                                 [&](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     const std::size_t at = offset % Block;
                                     const std::size_t n = std::min(length, Block - at);
                                     return sink.write(block.data() + at, n);
                                 });
    });
    const int httpPort = server.bind_to_any_port("127.0.0.1");
    std::thread serverThread([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string url = "http://127.0.0.1:" + std::to_string(httpPort) + "/big.bin";

    const fs::path root = fs::temp_directory_path() / ("velquist-download-bench-" + std::to_string(::getpid()));
    fs::create_directories(root / "program" / "EXE");
    fs::create_symlink(VELQUIST_SYSTEM_ARIA2C, Aria2DownloadRunner::EnginePath(root / "program"));
    const fs::path downloads = root / "downloads";

    std::vector<double> clientTimes;
    std::vector<double> plainTimes;
    std::vector<double> clientWaits; // engine done -> runner returned
    std::vector<double> pollLags;    // engine done -> the status poll reported it
    std::vector<double> plainWaits;  // engine done -> plain aria2c exited and the file renamed
    int status = 0;

    // Through the client.
    const auto runClient = [&] {
        velquist::utils::DownloadRunOptions options;
        options.ProgramFolder = root / "program";
        options.DownloadDir = downloads;
        options.RpcPort = velquist::testing::FreeLoopbackPort();
        options.Request.Url = url;
        options.Request.OutFileName = "client.bin";
        options.AllowedHosts = {"127.0.0.1"};
        std::optional<Clock::time_point> reported;
        options.OnProgress = [&](const velquist::utils::Aria2Progress& p) {
            if (!reported && p.Status == "complete") reported = Clock::now();
        };
        CompletionWatch watch(downloads / "client.bin.downloading.aria2");
        const auto start = Clock::now();
        try {
            Aria2DownloadRunner::Run(options);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "client download failed: %s\n", e.what());
            status = 1;
            return;
        }
        const auto end = Clock::now();
        clientTimes.push_back(std::chrono::duration<double>(end - start).count());
        if (const auto completed = watch.Completed()) {
            clientWaits.push_back(std::chrono::duration<double>(end - *completed).count());
            if (reported) pollLags.push_back(std::chrono::duration<double>(*reported - *completed).count());
        }
        if (fs::file_size(downloads / "client.bin") != size) {
            std::fprintf(stderr, "client download has the wrong size\n");
            status = 1;
        }
        fs::remove(downloads / "client.bin");
    };

    // The plain command line with the same transfer options.
    const auto runPlain = [&] {
        velquist::platform::ProcessStartInfo info;
        info.FileName = VELQUIST_SYSTEM_ARIA2C;
        info.Arguments = {"--no-conf",
                          "--check-certificate=true",
                          "--continue=true",
                          "--dir=" + downloads.string(),
                          "--log-level=notice",
                          "--max-connection-per-server=4",
                          "--split=4",
                          "--min-split-size=1M",
                          "--log=-",
                          "--out=plain.bin.downloading",
                          url};
        CompletionWatch watch(downloads / "plain.bin.downloading.aria2");
        const auto start = Clock::now();
        auto process = velquist::platform::Process::Start(info);
        const int exitCode = process->WaitForExit();
        if (exitCode != 0) {
            std::fprintf(stderr, "plain download failed (exit code %d)\n", exitCode);
            status = 1;
            return;
        }
        fs::rename(downloads / "plain.bin.downloading", downloads / "plain.bin");
        const auto end = Clock::now();
        plainTimes.push_back(std::chrono::duration<double>(end - start).count());
        if (const auto completed = watch.Completed()) {
            plainWaits.push_back(std::chrono::duration<double>(end - *completed).count());
        }
        if (fs::file_size(downloads / "plain.bin") != size) {
            std::fprintf(stderr, "plain download has the wrong size\n");
            status = 1;
        }
        fs::remove(downloads / "plain.bin");
    };

    try {
        for (int round = 0; round < rounds && status == 0; ++round) {
            // Alternate which side goes first, so that neither always meets the
            // other's file still being written back to the disk.
            if (round % 2 == 0) {
                runClient();
                if (status == 0) runPlain();
            } else {
                runPlain();
                if (status == 0) runClient();
            }
            if (status != 0) break;
            std::printf("round %d: client %.2f s, plain aria2c %.2f s\n", round + 1, clientTimes.back(),
                        plainTimes.back());
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        status = 1;
    }

    if (status == 0 && !clientTimes.empty()) {
        const double client = Median(clientTimes);
        const double plain = Median(plainTimes);
        const double mb = static_cast<double>(size) / (1024.0 * 1024.0);
        std::printf(
            "file %zu MiB, %d round(s), medians: client %.2f s (%.0f MiB/s), plain aria2c %.2f s (%.0f MiB/s)\n", mib,
            rounds, client, mb / client, plain, mb / plain);
        std::printf("ratio client / plain aria2c: %.3f (goal: at most 1.05)\n", client / plain);
        if (!clientWaits.empty() && !plainWaits.empty()) {
            const double clientWait = Median(clientWaits);
            const double plainWait = Median(plainWaits);
            std::printf("from the engine having the whole file to the end: client %.2f s (status poll every 1 s, "
                        "rename, engine end), plain aria2c %.2f s (exit, rename)\n",
                        clientWait, plainWait);
            if (!pollLags.empty()) {
                std::printf("the status poll reported the end %.2f s (median) after the engine had the file\n",
                            Median(pollLags));
            }
            std::printf("the poll's share of the gap: %.2f s of %.2f s; ratio without it: %.3f\n",
                        clientWait - plainWait, client - plain, (client - (clientWait - plainWait)) / plain);
        }
    }

    server.stop();
    serverThread.join();
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return status;
}
