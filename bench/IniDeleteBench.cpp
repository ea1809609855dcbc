// Deleting through the INI stand-in where the file is made to cost the most:
// a section whose header occurs N times, each followed by another section,
// and a key that occurs N times in its section, each followed by another key.
// One pass over the lines keeps the time per line flat as N grows; erasing
// them one at a time would move every line after each one, so that it grew
// with N (the whole call with N squared). The largest file, 240,000 headers or
// keys in 960 KB, is just within kProfileFileSizeLimit. The file is written
// anew, untimed, before each call. Where the allocator maps each call's large
// line list afresh, page faults take most of the time (and jump with it);
// GLIBC_TUNABLES=glibc.malloc.mmap_threshold=1073741824 leaves the work itself.
#include <benchmark/benchmark.h>
#include <velquist/platform/Ini.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using velquist::platform::kProfileFileSizeLimit;
using velquist::platform::WriteProfileString;

const fs::path& Folder() {
    static const fs::path folder = [] {
        fs::path path = fs::temp_directory_path() / ("velquist-ini-bench-" + std::to_string(::getpid()));
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

std::string Repeated(std::string_view head, std::string_view unit, std::int64_t times) {
    std::string text(head);
    for (std::int64_t i = 0; i < times; ++i) text += unit;
    return text;
}

void Put(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

void RunDeletion(benchmark::State& state, const std::string& text, const std::optional<std::string>& key,
                 const std::string& remains) {
    if (text.size() > kProfileFileSizeLimit) {
        state.SkipWithError("the file is beyond the size bound");
        return;
    }
    const fs::path file = Folder() / "delete.ini";
    for (auto _ : state) {
        state.PauseTiming();
        Put(file, text);
        state.ResumeTiming();
        if (!WriteProfileString("A", key, std::nullopt, file)) {
            state.SkipWithError("the deletion failed");
            return;
        }
    }
    std::ifstream in(file, std::ios::binary);
    const std::string after{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (after != remains) state.SkipWithError("the deletion left something else");
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// N sections "A" between N sections "B": every "A" goes.
void BM_DeleteASectionThatOccursNTimes(benchmark::State& state) {
    RunDeletion(state, Repeated("", "[A]\n[B]\n", state.range(0)), std::nullopt, Repeated("", "[B]\n", state.range(0)));
}

// One section "A" with the key "k" N times between N keys "j": every "k" goes.
void BM_DeleteAKeyThatOccursNTimes(benchmark::State& state) {
    RunDeletion(state, Repeated("[A]\n", "k=1\nj=1\n", state.range(0)), "k",
                Repeated("[A]\n", "j=1\n", state.range(0)));
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (const int n : {7500, 15000, 30000, 60000, 120000}) b->Arg(n);
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Complexity();
}

BENCHMARK(BM_DeleteASectionThatOccursNTimes)->Apply(Sizes);
BENCHMARK(BM_DeleteAKeyThatOccursNTimes)->Apply(Sizes);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        std::cerr << "usage: ini_bench [--benchmark_* options of Google Benchmark]\n";
        return 2;
    }
    benchmark::RunSpecifiedBenchmarks();
    std::error_code ignored;
    fs::remove_all(Folder(), ignored);
    return 0;
}
