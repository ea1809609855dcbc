// One full refresh of every kind through the hardware reader, against running
// the same commands and reading the same files directly (no parsing). The
// waits between two samples are 0 on both sides. Prints the ratio at the end.
#include <benchmark/benchmark.h>
#include <velquist/platform/Drives.h>
#include <velquist/platform/Process.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "velquist/hardware/HardwareInfo.h"

namespace {

using velquist::hardware::HardwareInfo;

void RefreshEverything(HardwareInfo& hw) {
    hw.RefreshOperatingSystem();
    hw.RefreshMemoryStatus();
    hw.RefreshBatteryList();
    hw.RefreshBIOSList();
    hw.RefreshComputerSystemList();
    hw.RefreshCPUList(true, 0, true);
    hw.RefreshDriveList();
    hw.RefreshKeyboardList();
    hw.RefreshMemoryList();
    hw.RefreshMonitorList();
    hw.RefreshMotherboardList();
    hw.RefreshMouseList();
    hw.RefreshNetworkAdapterList(true, true, 0);
    hw.RefreshPrinterList();
    hw.RefreshSoundDeviceList();
    hw.RefreshVideoControllerList();
    hw.RefreshAntivirusProductList();
    hw.RefreshIsLaptop();
}

std::size_t ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return 0;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str().size();
}

std::size_t RunTool(const std::string& name, const std::vector<std::string>& args) {
    try {
        velquist::platform::ProcessStartInfo info;
        info.FileName = name;
        info.Arguments = args;
        info.Environment = {{"LC_ALL", "C"}};
        auto p = velquist::platform::Process::Start(info);
        p->WaitForExit();
        return p->StandardOutput().size();
    } catch (...) {
        return 0;
    }
}

std::size_t ReadEverythingDirectly() {
    namespace fs = std::filesystem;
    std::size_t bytes = 0;
    bytes += ReadFile("/etc/os-release");
    bytes += ReadFile("/proc/meminfo");
    std::error_code ec;
    for (int n = 0; n <= 9; ++n) bytes += fs::is_directory("/sys/class/power_supply/BAT" + std::to_string(n), ec);
    for (const char* f : {"bios_date", "bios_version", "bios_vendor", "product_name", "product_family",
                          "product_serial", "product_name", "product_sku", "product_uuid", "sys_vendor",
                          "product_version", "board_name", "board_vendor", "board_serial"})
        bytes += ReadFile(std::string("/sys/class/dmi/id/") + f);
    bytes += ReadFile("/proc/cpuinfo");
    for (fs::directory_iterator it("/sys/devices/system/cpu", ec), end; !ec && it != end; it.increment(ec)) {
        auto name = it->path().filename().string();
        if (name.rfind("cpu", 0) != 0 || name.size() < 4 || !std::isdigit(static_cast<unsigned char>(name[3])))
            continue;
        for (int i = 0; i <= 3; ++i)
            for (const char* f : {"level", "type", "size"})
                bytes += ReadFile(it->path() / "cache" / ("index" + std::to_string(i)) / f);
    }
    bytes += ReadFile("/proc/stat") + ReadFile("/proc/stat");
    bytes += velquist::platform::GetDrives().size();
    bytes += RunTool("lshw", {"-class", "disk"});
    bytes += ReadFile("/proc/bus/input/devices") + ReadFile("/proc/bus/input/devices");
    bytes += RunTool("lshw", {"-short", "-C", "memory"});
    bytes += ReadFile("/proc/net/route") + ReadFile("/proc/net/fib_trie");
    for (fs::directory_iterator it("/sys/class/net", ec), end; !ec && it != end; it.increment(ec))
        bytes += ReadFile(it->path() / "address") + ReadFile(it->path() / "speed");
    bytes += ReadFile("/proc/net/dev") + ReadFile("/proc/net/dev");
    bytes += RunTool("lspci", {});
    bytes += ReadFile("/proc/asound/cards");
    bytes += RunTool("aplay", {"-l"});
    bytes += RunTool("xrandr", {"-q"});
    bytes += RunTool("lspci", {});
    return bytes;
}

void BM_ReaderFullRefresh(benchmark::State& state) {
    HardwareInfo hw;
    for (auto _ : state) {
        RefreshEverything(hw);
        benchmark::DoNotOptimize(hw.CpuList().size());
    }
}

void BM_DirectCommandsAndFiles(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ReadEverythingDirectly());
}

BENCHMARK(BM_ReaderFullRefresh)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_DirectCommandsAndFiles)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration) times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize takes the --benchmark_* flags it knows; anything left is refused.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        std::cerr << "usage: hardware_bench [--benchmark_* options of Google Benchmark]\n";
        return 2;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto reader = reporter.times.find("BM_ReaderFullRefresh/min_time:2.000/real_time");
    auto direct = reporter.times.find("BM_DirectCommandsAndFiles/min_time:2.000/real_time");
    if (reader != reporter.times.end() && direct != reporter.times.end() && direct->second > 0)
        std::cout << "ratio reader/direct: " << reader->second / direct->second << "\n";
    else
        for (auto& [name, t] : reporter.times) std::cout << name << " " << t << "\n";
    benchmark::Shutdown();
    return 0;
}
