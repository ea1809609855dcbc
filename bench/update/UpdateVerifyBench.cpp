// update_verify_bench [MiB] [rounds]
// Verifies one signed file of MiB mebibytes (default 256) through the updater's
// Ed25519 check and through `openssl pkeyutl -verify -rawin`, alternating which
// goes first, and prints the best time of each and their ratio (goal <= 1.2).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/wait.h>

#include "UpdateTestSupport.h"
#include "velquist/core/Utils/Ed25519.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

int Usage() {
    std::fprintf(stderr, "usage: update_verify_bench [MiB >= 1] [rounds >= 1]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    long mib = 256;
    long rounds = 5;
    if (argc > 3) return Usage();
    if (argc > 1 && (mib = std::strtol(argv[1], nullptr, 10)) < 1) return Usage();
    if (argc > 2 && (rounds = std::strtol(argv[2], nullptr, 10)) < 1) return Usage();

    const fs::path folder = fs::temp_directory_path() / ("velquist-verify-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path file = folder / "installer.exe";
    const fs::path signatureFile = folder / "installer.sig";
    const fs::path publicKey = folder / "public.pem";

    std::string content(static_cast<std::size_t>(mib) * 1024 * 1024, '\0');
    std::mt19937_64 random(42);
    for (std::size_t i = 0; i + 8 <= content.size(); i += 8) {
        const auto value = random();
        std::memcpy(content.data() + i, &value, 8);
    }
    updatetest::KeyPair keys;
    const std::string signature = keys.Sign(content);
    std::ofstream(file, std::ios::binary) << content;
    content.clear();
    content.shrink_to_fit();
    const auto raw = velquist::utils::DecodeBase64(signature);
    std::ofstream(signatureFile, std::ios::binary)
        .write(reinterpret_cast<const char*>(raw->data()), static_cast<std::streamsize>(raw->size()));
    std::ofstream(publicKey) << keys.PublicPem();

    const velquist::utils::Ed25519Verifier verifier(keys.PublicBase64());
    const std::string command = std::string(VELQUIST_OPENSSL) + " pkeyutl -verify -pubin -inkey '" +
                                publicKey.string() + "' -rawin -in '" + file.string() + "' -sigfile '" +
                                signatureFile.string() + "' >/dev/null";
    double best = 1e9;
    double bestOpenssl = 1e9;
    for (long round = 0; round < rounds; ++round) {
        for (int side = 0; side < 2; ++side) {
            const bool ours = (round + side) % 2 == 0;
            const auto start = Clock::now();
            if (ours) {
                if (!verifier.VerifyFile(file, signature)) {
                    std::fprintf(stderr, "the updater refused a valid signature\n");
                    return 1;
                }
                best = std::min(best, Seconds(Clock::now() - start));
            } else {
                const int status = std::system(command.c_str());
                if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                    std::fprintf(stderr, "openssl refused the signature (%d)\n", status);
                    return 1;
                }
                bestOpenssl = std::min(bestOpenssl, Seconds(Clock::now() - start));
            }
        }
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    std::printf("file: %ld MiB, rounds: %ld\n", mib, rounds);
    std::printf("updater (Ed25519Verifier::VerifyFile): %.3f s\n", best);
    std::printf("openssl pkeyutl -verify -rawin:        %.3f s\n", bestOpenssl);
    std::printf("ratio updater / openssl: %.3f (goal <= 1.2)\n", best / bestOpenssl);
    return 0;
}
