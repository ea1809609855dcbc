// zip_extract_bench [MiB] [entries] [rounds]
// Builds one deflated archive of MiB mebibytes (default 256) in `entries` files
// (default 2,000; half of them compressible text, half random bytes), extracts
// it through the extractor and through `unzip -o -q` into fresh folders,
// alternating which goes first, and prints the best time of each and their
// ratio (goal <= 1.1).
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "velquist/core/Utils/ZipExtractor.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

int Usage() {
    std::fprintf(stderr, "usage: zip_extract_bench [MiB >= 1] [entries >= 1] [rounds >= 1]\n");
    return 2;
}

bool BuildArchive(const fs::path& file, long mib, long entries) {
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) return false;
    const std::size_t total = static_cast<std::size_t>(mib) << 20;
    const std::size_t each = total / static_cast<std::size_t>(entries);
    std::mt19937_64 random(42);
    // libzip reads the buffers when the archive is closed: keep them until then.
    std::vector<std::string> buffers(static_cast<std::size_t>(entries));
    for (long i = 0; i < entries; ++i) {
        std::string& data = buffers[static_cast<std::size_t>(i)];
        data.resize(each);
        if (i % 2 == 0) {
            for (std::size_t at = 0; at < each; ++at) data[at] = static_cast<char>('a' + (at * 7 + i) % 23);
        } else {
            for (std::size_t at = 0; at + 8 <= each; at += 8) {
                const auto value = random();
                std::memcpy(&data[at], &value, 8);
            }
        }
        const std::string name = "folder" + std::to_string(i % 20) + "/file" + std::to_string(i) + ".bin";
        zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
        if (source == nullptr || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0;
}

double RunUnzip(const fs::path& archive, const fs::path& target) {
    const auto start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl(VELQUIST_UNZIP, "unzip", "-o", "-q", archive.c_str(), "-d", target.c_str(), nullptr);
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "unzip failed\n");
        std::exit(1);
    }
    return Seconds(Clock::now() - start);
}

double RunExtractor(const fs::path& archive, const fs::path& target) {
    const auto start = Clock::now();
    velquist::utils::ExtractZipArchive(archive, target);
    return Seconds(Clock::now() - start);
}

} // namespace

int main(int argc, char** argv) {
    long mib = 256;
    long entries = 2000;
    long rounds = 3;
    if (argc > 4) return Usage();
    if (argc > 1 && (mib = std::strtol(argv[1], nullptr, 10)) < 1) return Usage();
    if (argc > 2 && (entries = std::strtol(argv[2], nullptr, 10)) < 1) return Usage();
    if (argc > 3 && (rounds = std::strtol(argv[3], nullptr, 10)) < 1) return Usage();

    const fs::path folder = fs::temp_directory_path() / ("velquist-zip-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path archive = folder / "bench.zip";
    std::printf("building %ld MiB in %ld entries...\n", mib, entries);
    if (!BuildArchive(archive, mib, entries)) {
        std::fprintf(stderr, "cannot build the archive\n");
        return 1;
    }

    double bestOurs = 1e9;
    double bestUnzip = 1e9;
    try {
        for (long round = 0; round < rounds; ++round) {
            const fs::path oursTarget = folder / "ours";
            const fs::path unzipTarget = folder / "unzip";
            fs::remove_all(oursTarget);
            fs::remove_all(unzipTarget);
            if (round % 2 == 0) {
                bestOurs = std::min(bestOurs, RunExtractor(archive, oursTarget));
                bestUnzip = std::min(bestUnzip, RunUnzip(archive, unzipTarget));
            } else {
                bestUnzip = std::min(bestUnzip, RunUnzip(archive, unzipTarget));
                bestOurs = std::min(bestOurs, RunExtractor(archive, oursTarget));
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "extraction failed: %s\n", e.what());
        fs::remove_all(folder);
        return 1;
    }
    fs::remove_all(folder);
    std::printf("extractor %.3f s, unzip %.3f s, ratio %.2f (goal <= 1.1)\n", bestOurs, bestUnzip,
                bestOurs / bestUnzip);
    return 0;
}
