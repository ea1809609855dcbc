// Downloads one large file from a server on 127.0.0.1 twice per round: through
// Aria2DownloadRunner (engine start, RPC readiness, addUri, 1 s status polls,
// rename) and through a plain aria2c command line with the same transfer
// options, and prints the time ratio.
//
// usage: download_bench [size in MiB, default 1024] [rounds, default 3]
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <velquist/platform/Process.h>

#include "Utils/Aria2DownloadRunner.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using velquist::utils::Aria2DownloadRunner;

namespace {

constexpr std::size_t Block = 1024 * 1024;

// A loopback port that nothing listens on right now.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t mib = argc > 1 ? std::stoul(argv[1]) : 1024;
    const int rounds = argc > 2 ? std::stoi(argv[2]) : 3;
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
    int status = 0;
    for (int round = 0; round < rounds && status == 0; ++round) {
        // Through the client.
        {
            velquist::utils::DownloadRunOptions options;
            options.ProgramFolder = root / "program";
            options.DownloadDir = downloads;
            options.RpcPort = FreePort();
            options.Request.Url = url;
            options.Request.OutFileName = "client.bin";
            options.OnProgress = [](const velquist::utils::Aria2Progress&) {};
            const auto start = Clock::now();
            try {
                Aria2DownloadRunner::Run(options);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "client download failed: %s\n", e.what());
                status = 1;
                break;
            }
            clientTimes.push_back(Seconds(start));
            if (fs::file_size(downloads / "client.bin") != size) {
                std::fprintf(stderr, "client download has the wrong size\n");
                status = 1;
            }
            fs::remove(downloads / "client.bin");
        }
        // The plain command line with the same transfer options.
        {
            velquist::platform::ProcessStartInfo info;
            info.FileName = VELQUIST_SYSTEM_ARIA2C;
            info.Arguments = {"--no-conf", "--check-certificate=true", "--continue=true", "--dir=" + downloads.string(),
                              "--log-level=notice", "--max-connection-per-server=4", "--split=4",
                              "--min-split-size=1M", "--log=-", "--out=plain.bin.downloading", url};
            const auto start = Clock::now();
            auto process = velquist::platform::Process::Start(info);
            const int exitCode = process->WaitForExit();
            fs::rename(downloads / "plain.bin.downloading", downloads / "plain.bin");
            plainTimes.push_back(Seconds(start));
            if (exitCode != 0 || fs::file_size(downloads / "plain.bin") != size) {
                std::fprintf(stderr, "plain download failed (exit code %d)\n", exitCode);
                status = 1;
            }
            fs::remove(downloads / "plain.bin");
        }
        std::printf("round %d: client %.2f s, plain aria2c %.2f s\n", round + 1, clientTimes.back(),
                    plainTimes.back());
        std::fflush(stdout);
    }

    if (status == 0 && !clientTimes.empty()) {
        const double client = Median(clientTimes);
        const double plain = Median(plainTimes);
        const double mb = static_cast<double>(size) / (1024.0 * 1024.0);
        std::printf("file %zu MiB, %d round(s), medians: client %.2f s (%.0f MiB/s), plain aria2c %.2f s (%.0f MiB/s)\n",
                    mib, rounds, client, mb / client, plain, mb / plain);
        std::printf("ratio client / plain aria2c: %.3f\n", client / plain);
    }

    server.stop();
    serverThread.join();
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return status;
}
