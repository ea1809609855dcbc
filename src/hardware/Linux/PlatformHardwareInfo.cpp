#include "velquist/hardware/Linux/PlatformHardwareInfo.h"

#include <velquist/platform/Errors.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <thread>

#include "velquist/hardware/TextUtil.h"

namespace velquist::hardware::Linux {

using namespace velquist::hardware::text;

PlatformHardwareInfo::PlatformHardwareInfo(SystemSources sources)
    : PlatformHardwareInfoBase(std::move(sources)), _memoryStatus(std::make_shared<hardware::MemoryStatus>()),
      _os(std::make_shared<OS>()) {}

std::filesystem::path PlatformHardwareInfo::Path(const std::string& absolute) const {
    return Sources().Root / std::filesystem::path(absolute).relative_path();
}

std::vector<std::string> PlatformHardwareInfo::RunLines(const std::string& cmd,
                                                        const std::vector<std::string>& args) const {
    return SplitOutputLines(ReadProcessOutput(cmd, args));
}

void PlatformHardwareInfo::Wait(int milliseconds) const {
    auto delay = std::chrono::milliseconds(std::max(milliseconds, 0));
    if (Sources().Sleep)
        Sources().Sleep(delay);
    else
        std::this_thread::sleep_for(delay);
}

// ---- Operating system and memory ------------------------------------------

std::shared_ptr<OS> PlatformHardwareInfo::GetOperatingSystem() {
    for (const auto& line : TryReadLinesFromFile(Path("/etc/os-release"))) {
        if (StartsWith(line, "NAME=")) _os->Name = TrimChars(ReplaceAll(line, "NAME="), "\"");
        if (StartsWith(line, "VERSION_ID=")) {
            _os->VersionString = TrimChars(ReplaceAll(line, "VERSION_ID="), "\"");
            if (auto version = hardware::Version::TryParse(_os->VersionString)) _os->Version = *version;
        }
    }
    return _os;
}

std::uint64_t PlatformHardwareInfo::GetBytesFromLine(const std::vector<std::string>& meminfo,
                                                     const std::string& token) {
    auto it = std::find_if(meminfo.begin(), meminfo.end(),
                           [&](const std::string& l) { return StartsWith(l, token) && EndsWith(l, "kB"); });
    if (it == meminfo.end()) return 0;
    auto value = ParseUInt64(ReplaceAll(ReplaceAll(*it, token), "kB"));
    return value ? *value * 1024 : 0;
}

std::shared_ptr<hardware::MemoryStatus> PlatformHardwareInfo::GetMemoryStatus() {
    auto meminfo = TryReadLinesFromFile(Path("/proc/meminfo"));
    _memoryStatus->TotalPhysical = GetBytesFromLine(meminfo, "MemTotal:");
    _memoryStatus->AvailablePhysical = GetBytesFromLine(meminfo, "MemAvailable:");
    _memoryStatus->TotalVirtual = GetBytesFromLine(meminfo, "SwapTotal:");
    _memoryStatus->AvailableVirtual = GetBytesFromLine(meminfo, "SwapFree:");
    return _memoryStatus;
}

// ---- Batteries --------------------------------------------------------------

std::vector<Battery> PlatformHardwareInfo::GetBatteryList() {
    std::vector<Battery> batteries;
    for (int n = 0; n <= 9; ++n) {
        auto dir = Path("/sys/class/power_supply/BAT" + std::to_string(n));
        std::error_code ec;
        if (!std::filesystem::is_directory(dir, ec)) continue;

        std::uint64_t power = TryReadIntegerFromFile({dir / "power_now", dir / "voltage_now"});
        if (power == 0) power = 1;
        std::uint32_t design = TryReadIntegerFromFile({dir / "energy_full_design", dir / "charge_full_design"});
        std::uint32_t full = TryReadIntegerFromFile({dir / "energy_full", dir / "charge_full"});
        if (full == 0) full = 1;
        std::uint32_t now = TryReadIntegerFromFile({dir / "energy_now", dir / "charge_now"});

        Battery battery;
        battery.DesignCapacity = design;
        battery.FullChargeCapacity = full;
        battery.SetBatteryStatusDescription(TryReadTextFromFile(dir / "status"));
        battery.EstimatedChargeRemaining = static_cast<std::uint16_t>(std::uint64_t{now} * 100 / full);
        battery.EstimatedRunTime = static_cast<std::uint32_t>(now / power);
        battery.ExpectedLife = static_cast<std::uint32_t>(full / power);
        battery.MaxRechargeTime = static_cast<std::uint32_t>(full / power);
        // A charge above the last full charge happens while a worn battery
        // calibrates; it needs no more time to fill, not a wrapped-around one.
        battery.TimeToFullCharge = now >= full ? 0 : static_cast<std::uint32_t>((full - now) / power);
        batteries.push_back(std::move(battery));
    }
    return batteries;
}

// ---- DMI --------------------------------------------------------------------

std::vector<BIOS> PlatformHardwareInfo::GetBiosList() {
    BIOS bios;
    bios.ReleaseDate = TryReadTextFromFile(Path("/sys/class/dmi/id/bios_date"));
    bios.Version = TryReadTextFromFile(Path("/sys/class/dmi/id/bios_version"));
    bios.Manufacturer = TryReadTextFromFile(Path("/sys/class/dmi/id/bios_vendor"));
    return {bios};
}

std::vector<ComputerSystem> PlatformHardwareInfo::GetComputerSystemList() {
    ComputerSystem cs;
    cs.Caption = TryReadTextFromFile(Path("/sys/class/dmi/id/product_name"));
    cs.Description = TryReadTextFromFile(Path("/sys/class/dmi/id/product_family"));
    cs.IdentifyingNumber = TryReadTextFromFile(Path("/sys/class/dmi/id/product_serial"));
    cs.Name = TryReadTextFromFile(Path("/sys/class/dmi/id/product_name"));
    cs.SKUNumber = TryReadTextFromFile(Path("/sys/class/dmi/id/product_sku"));
    cs.UUID = TryReadTextFromFile(Path("/sys/class/dmi/id/product_uuid"));
    cs.Vendor = TryReadTextFromFile(Path("/sys/class/dmi/id/sys_vendor"));
    cs.Version = TryReadTextFromFile(Path("/sys/class/dmi/id/product_version"));
    return {cs};
}

std::vector<Motherboard> PlatformHardwareInfo::GetMotherboardList() {
    Motherboard board;
    board.Product = TryReadTextFromFile(Path("/sys/class/dmi/id/board_name"));
    board.Manufacturer = TryReadTextFromFile(Path("/sys/class/dmi/id/board_vendor"));
    board.SerialNumber = TryReadTextFromFile(Path("/sys/class/dmi/id/board_serial"));
    return {board};
}

// ---- Processors -------------------------------------------------------------

std::vector<CPU> PlatformHardwareInfo::GetCpuList(bool includePercentProcessorTime,
                                                  int millisecondsDelayBetweenTwoMeasurements, bool) {
    static const std::regex processorRx(R"(^processor\s+:\s+(\d+))");
    struct Field {
        std::regex rx;
        void (*store)(Processor&, const std::string&);
    };
    static const std::vector<Field> fields = {
        {std::regex(R"(^vendor_id\s+:\s+(.+))"), [](Processor& p, const std::string& v) { p.VendorId = Trim(v); }},
        {std::regex(R"(^model name\s+:\s+(.+))"), [](Processor& p, const std::string& v) { p.ModelName = Trim(v); }},
        {std::regex(R"(^cpu MHz\s+:\s+(.+))"),
         [](Processor& p, const std::string& v) {
             if (auto mhz = ParseDecimal(v)) {
                 double cut = std::trunc(*mhz);
                 p.CpuMhz = cut <= 0 ? 0u : cut >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(cut);
             }
         }},
        {std::regex(R"(^cache size\s+:\s+(.+)\s+KB)"),
         [](Processor& p, const std::string& v) {
             if (auto kb = ParseUInt32(v)) p.CacheSize = *kb * 1024u;
         }},
        {std::regex(R"(^physical id\s+:\s+(\d+))"),
         [](Processor& p, const std::string& v) { SetIfParsed(p.PhysicalId, ParseUInt32(v)); }},
        {std::regex(R"(^siblings\s+:\s+(.+))"),
         [](Processor& p, const std::string& v) { SetIfParsed(p.Siblings, ParseUInt32(v)); }},
        {std::regex(R"(^core id\s+:\s+(.+))"),
         [](Processor& p, const std::string& v) { SetIfParsed(p.CoreId, ParseUInt32(v)); }},
        {std::regex(R"(^cpu cores\s+:\s+(.+))"),
         [](Processor& p, const std::string& v) { SetIfParsed(p.CpuCores, ParseUInt32(v)); }},
    };

    std::vector<Processor> processors;
    std::optional<Processor> unlisted; // a processor line whose number did not parse
    Processor* current = nullptr;
    std::smatch m;
    for (const auto& line : TryReadLinesFromFile(Path("/proc/cpuinfo"))) {
        if (std::regex_search(line, m, processorRx)) {
            if (auto n = ParseUInt32(m[1].str())) {
                Processor p;
                p.ProcessorId = "cpu" + std::to_string(*n);
                GetCpuCacheSize(p);
                processors.push_back(std::move(p));
                current = &processors.back();
            } else {
                unlisted.emplace();
                current = &*unlisted;
            }
            continue;
        }
        if (!current) continue;
        for (const auto& field : fields) {
            if (std::regex_search(line, m, field.rx)) {
                field.store(*current, m[1].str());
                break;
            }
        }
    }

    std::uint64_t total =
        includePercentProcessorTime ? GetCpuUsage(processors, millisecondsDelayBetweenTwoMeasurements) : 0;

    std::vector<CPU> cpus;
    std::vector<std::uint32_t> packageOrder;
    for (const auto& p : processors)
        if (std::find(packageOrder.begin(), packageOrder.end(), p.PhysicalId) == packageOrder.end())
            packageOrder.push_back(p.PhysicalId);
    for (auto physicalId : packageOrder) {
        const Processor* first = nullptr;
        CPU cpu;
        for (const auto& p : processors) {
            if (p.PhysicalId != physicalId) continue;
            if (!first) first = &p;
            cpu.CpuCoreList.push_back(CpuCore{p.ProcessorId, p.PercentProcessorTime});
        }
        cpu.ProcessorId = std::to_string(physicalId);
        cpu.Manufacturer = first->VendorId;
        cpu.Name = first->ModelName;
        cpu.CurrentClockSpeed = first->CpuMhz;
        cpu.NumberOfLogicalProcessors = first->Siblings;
        cpu.NumberOfCores = first->CpuCores;
        cpu.L1DataCacheSize = first->L1DataCacheSize;
        cpu.L1InstructionCacheSize = first->L1InstructionCacheSize;
        cpu.L3CacheSize = first->L3CacheSize;
        cpu.L2CacheSize = first->L2CacheSize != 0 ? first->L2CacheSize : first->CacheSize;
        cpu.PercentProcessorTime = total;
        cpus.push_back(std::move(cpu));
    }
    return cpus;
}

void PlatformHardwareInfo::GetCpuCacheSize(Processor& processor) const {
    for (int i = 0; i <= 3; ++i) {
        auto dir = Path("/sys/devices/system/cpu/" + processor.ProcessorId + "/cache/index" + std::to_string(i));
        std::string level = TryReadTextFromFile(dir / "level");
        std::string type = TryReadTextFromFile(dir / "type");
        std::string size = TrimEndChars(TryReadTextFromFile(dir / "size"), "K");
        auto kb = ParseUInt32(size);
        if (!kb) continue;
        std::uint32_t bytes = *kb * 1024u;
        if (level == "1" && type == "Data")
            processor.L1DataCacheSize = bytes;
        else if (level == "1" && type == "Instruction")
            processor.L1InstructionCacheSize = bytes;
        else if (level == "2")
            processor.L2CacheSize = bytes;
        else if (level == "3")
            processor.L3CacheSize = bytes;
    }
}

std::uint64_t PlatformHardwareInfo::GetCpuUsage(std::vector<Processor>& processorList,
                                                int millisecondsDelayBetweenTwoMeasurements) const {
    auto first = TryReadLinesFromFile(Path("/proc/stat"));
    Wait(millisecondsDelayBetweenTwoMeasurements);
    auto second = TryReadLinesFromFile(Path("/proc/stat"));
    if (first.empty() || second.empty()) return 0;

    std::uint64_t total = GetCpuPercentage(first[0], second[0]);
    auto find = [](const std::vector<std::string>& lines, const std::string& id) -> std::string {
        for (const auto& l : lines)
            if (StartsWith(l, id)) return l;
        return "";
    };
    for (auto& p : processorList) {
        std::string last = find(first, p.ProcessorId), now = find(second, p.ProcessorId);
        if (!last.empty() && !now.empty()) p.PercentProcessorTime = GetCpuPercentage(last, now);
    }
    return total;
}

std::uint64_t PlatformHardwareInfo::GetCpuPercentage(const std::string& cpuStatLast, const std::string& cpuStatNow) {
    auto last = Split(cpuStatLast, " ", false), now = Split(cpuStatNow, " ", false);
    if (!last.empty()) last.erase(last.begin());
    if (!now.empty()) now.erase(now.begin());
    auto sum = [](const std::vector<std::string>& parts) {
        std::uint64_t s = 0;
        for (const auto& part : parts)
            if (auto v = ParseUInt64(part)) s += *v;
        return s;
    };
    std::uint64_t sumNow = sum(now), sumLast = sum(last);
    if (sumNow == sumLast) return 0;
    std::uint64_t idle = 0;
    if (now.size() >= 4 && last.size() >= 4) {
        auto idleNow = ParseUInt64(now[3]), idleLast = ParseUInt64(last[3]);
        if (idleNow && idleLast) idle = *idleNow - *idleLast;
    }
    std::uint64_t elapsed = sumNow - sumLast;
    return (elapsed - idle) * 100 / elapsed;
}

// ---- Drives -----------------------------------------------------------------

std::uint64_t PlatformHardwareInfo::ExtractSizeInBytes(const std::string& input) {
    // lshw writes "465GiB (500GB)": the binary figure is exact, the decimal one
    // in brackets is rounded. Older versions and some nodes give only one.
    static const std::regex binaryRx(R"((\d+)\s*(KiB|MiB|GiB|TiB))");
    static const std::regex decimalRx(R"((\d+)\s*(KB|MB|GB|TB))");
    std::smatch m;
    const bool binary = std::regex_search(input, m, binaryRx);
    if (!binary && !std::regex_search(input, m, decimalRx)) return 0;
    const auto value = ParseUInt64(m[1].str());
    if (!value) return 0;
    const char unit = m[2].str()[0];
    const int power = unit == 'K' ? 1 : unit == 'M' ? 2 : unit == 'G' ? 3 : 4;
    const std::uint64_t base = binary ? 1024 : 1000;
    std::uint64_t bytes = *value;
    for (int i = 0; i < power; ++i) {
        if (bytes > UINT64_MAX / base) return 0; // no disk is that large: not a size
        bytes *= base;
    }
    return bytes;
}

namespace {

// One "*-name" node of lshw's listing with the lines under it, trimmed.
struct LshwNode {
    enum class Kind { Disk, CdRom, Medium, Other };
    Kind NodeKind = Kind::Other;
    std::vector<std::string> Lines;
};

LshwNode::Kind KindOf(const std::string& nodeLine) {
    // Disks print as "*-disk", NVMe disks as "*-namespace", virtio disks as
    // "*-virtio<n>"; each may carry a ":<n>" suffix or a " UNCLAIMED" mark.
    if (StartsWith(nodeLine, "*-disk") || StartsWith(nodeLine, "*-namespace") || StartsWith(nodeLine, "*-virtio"))
        return LshwNode::Kind::Disk;
    if (StartsWith(nodeLine, "*-cdrom")) return LshwNode::Kind::CdRom;
    // The medium in a card reader or optical drive, printed under that drive.
    if (StartsWith(nodeLine, "*-medium")) return LshwNode::Kind::Medium;
    return LshwNode::Kind::Other;
}

std::vector<LshwNode> SplitLshwNodes(const std::vector<std::string>& lines) {
    std::vector<LshwNode> nodes;
    for (const auto& raw : lines) {
        std::string line = Trim(raw);
        if (StartsWith(line, "*-")) {
            nodes.push_back({KindOf(line), {}});
        } else if (!nodes.empty()) {
            nodes.back().Lines.push_back(std::move(line));
        }
    }
    return nodes;
}

std::string ValueOf(const std::string& line, const char* key) { return Trim(ReplaceAll(line, key)); }

// lshw (since 2021) also lists an NVMe controller's temperature sensor
// ("logical name: hwmon1") and its generic character device
// ("logical name: /dev/ng0n1") as namespaces of class disk. Neither is a disk:
// the block device (/dev/nvme0n1) has a namespace node of its own.
bool IsNvmeSideNode(const LshwNode& node) {
    bool named = false;
    for (const auto& line : node.Lines) {
        if (StartsWith(line, "size:")) return false;
        if (!StartsWith(line, "logical name:")) continue;
        const std::string name = ValueOf(line, "logical name:");
        if (!StartsWith(name, "hwmon") && !StartsWith(name, "/dev/ng")) return false;
        named = true;
    }
    return named;
}

// fillOnly: a medium fills in what its drive lacks; its size is the drive's capacity.
void ApplyLshwLines(Drive& d, const std::vector<std::string>& lines, bool fillOnly) {
    auto set = [&](std::string& field, const std::string& value) {
        if (!fillOnly || field.empty()) field = value;
    };
    for (const auto& line : lines) {
        if (StartsWith(line, "product:")) {
            if (!fillOnly || d.Model.empty()) d.Caption = d.Model = ValueOf(line, "product:");
        } else if (StartsWith(line, "vendor:")) {
            set(d.Manufacturer, ValueOf(line, "vendor:"));
        } else if (StartsWith(line, "description:")) {
            set(d.Description, ValueOf(line, "description:"));
        } else if (StartsWith(line, "version:")) {
            set(d.FirmwareRevision, ValueOf(line, "version:"));
        } else if (StartsWith(line, "logical name:")) {
            set(d.Name, ValueOf(line, "logical name:"));
        } else if (StartsWith(line, "serial:")) {
            set(d.SerialNumber, ValueOf(line, "serial:"));
        } else if (StartsWith(line, "size:")) {
            d.Size = PlatformHardwareInfo::ExtractSizeInBytes(ValueOf(line, "size:"));
        }
    }
}

} // namespace

std::vector<Drive> PlatformHardwareInfo::GetDriveList() {
    std::vector<Drive> drives = PlatformHardwareInfoBase::GetDriveList();
    std::size_t current = SIZE_MAX;
    bool blockStarted = false;
    for (const auto& node : SplitLshwNodes(RunLines("lshw", {"-class", "disk"}))) {
        switch (node.NodeKind) {
        case LshwNode::Kind::Medium:
            if (current != SIZE_MAX) ApplyLshwLines(drives[current], node.Lines, true);
            continue;
        case LshwNode::Kind::Other:
            current = SIZE_MAX; // its lines belong to no drive
            continue;
        case LshwNode::Kind::Disk:
            if (IsNvmeSideNode(node)) {
                current = SIZE_MAX;
                continue;
            }
            break;
        case LshwNode::Kind::CdRom:
            break;
        }
        // The first disk describes the disk of the base's drive (its volumes);
        // an optical drive never does.
        if (!drives.empty() && !blockStarted && node.NodeKind == LshwNode::Kind::Disk) {
            current = 0;
        } else {
            drives.emplace_back();
            current = drives.size() - 1;
        }
        blockStarted = true;
        ApplyLshwLines(drives[current], node.Lines, false);
    }
    return drives;
}

// ---- Input devices ----------------------------------------------------------

namespace {

std::vector<std::string> InputDeviceNames(const std::vector<std::string>& lines, const char* kind) {
    std::vector<std::string> names;
    for (const auto& line : lines) {
        if (!StartsWith(line, "N: Name=") || !ContainsIgnoreCase(line, kind)) continue;
        auto parts = Split(line, "\"", true);
        if (parts.size() >= 2) names.push_back(parts[1]);
    }
    return names;
}

} // namespace

std::vector<Keyboard> PlatformHardwareInfo::GetKeyboardList() {
    std::vector<Keyboard> list;
    for (auto& name : InputDeviceNames(TryReadLinesFromFile(Path("/proc/bus/input/devices")), "keyboard")) {
        Keyboard k;
        k.Caption = k.Description = k.Name = name;
        list.push_back(std::move(k));
    }
    return list;
}

std::vector<Mouse> PlatformHardwareInfo::GetMouseList() {
    std::vector<Mouse> list;
    for (auto& name : InputDeviceNames(TryReadLinesFromFile(Path("/proc/bus/input/devices")), "mouse")) {
        Mouse m;
        m.Caption = m.Description = m.Name = name;
        list.push_back(std::move(m));
    }
    return list;
}

// ---- Memory modules ---------------------------------------------------------

std::vector<Memory> PlatformHardwareInfo::GetMemoryList() {
    static const std::regex digitsRx("^[0-9]+$");
    static const std::regex sizeRx("^([0-9]+)(K|M|G|T)iB");
    // lshw lists the memory array ("16GiB System Memory") above its modules
    // ("8GiB SODIMM DDR3 ..."): the array's size is the sum of the modules', so
    // it stands for the memory only when no module is listed.
    std::vector<Memory> modules;
    std::vector<Memory> summaries;
    for (const auto& line : RunLines("lshw", {"-short", "-C", "memory"})) {
        auto parts = Split(line, "memory", false);
        if (parts.size() < 2) continue;
        std::string description = Trim(parts[1]);
        if (!Contains(description, "DDR") && !Contains(description, "DIMM") && !Contains(description, "System"))
            continue;
        Memory memory;
        std::smatch m;
        for (const auto& word : Split(description, " ", true)) {
            if (auto ff = ParseFormFactorName(word)) {
                memory.FormFactor = *ff;
            } else if (std::regex_match(word, digitsRx)) {
                SetIfParsed(memory.Speed, ParseUInt32(word));
            } else if (std::regex_search(word, m, sizeRx)) {
                auto n = ParseUInt64(m[1].str());
                if (!n) continue;
                char unit = m[2].str()[0];
                int shift = unit == 'T' ? 40 : unit == 'G' ? 30 : unit == 'M' ? 20 : 10;
                memory.Capacity = *n << shift;
            }
        }
        if (Contains(description, "DDR") || Contains(description, "DIMM"))
            modules.push_back(std::move(memory));
        else
            summaries.push_back(std::move(memory));
    }
    return modules.empty() ? summaries : modules;
}

// ---- Lists without a source ----------------------------------------------------

std::vector<Monitor> PlatformHardwareInfo::GetMonitorList() { return {Monitor{}}; }

std::vector<Printer> PlatformHardwareInfo::GetPrinterList() { return {Printer{}}; }

// ---- Network adapters -------------------------------------------------------

std::string PlatformHardwareInfo::HexToDecimalIP(const std::string& hex) {
    auto bad = [&] {
        return platform::ArgumentError("Not an address in the kernel's hexadecimal form: '" + hex + "'.");
    };
    if (hex.size() < 8) throw bad();
    std::string result;
    for (int pos : {6, 4, 2, 0}) {
        int value = 0;
        for (int i = 0; i < 2; ++i) {
            char c = hex[static_cast<std::size_t>(pos + i)];
            int d = (c >= '0' && c <= '9')   ? c - '0'
                    : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                             : -1;
            if (d < 0) throw bad();
            value = value * 16 + d;
        }
        if (!result.empty()) result += '.';
        result += std::to_string(value);
    }
    return result;
}

bool PlatformHardwareInfo::TryGetInterfaceIp(const std::vector<std::string>& fibTrieLines, const std::string& network,
                                             std::string& ip) {
    ip.clear();
    bool inLocalTable = false, networkSeen = false;
    for (const auto& line : fibTrieLines) {
        if (StartsWith(line, "Local")) {
            inLocalTable = true;
            continue;
        }
        if (!inLocalTable) continue;
        if (Contains(line, network)) {
            networkSeen = true;
        } else if (networkSeen) {
            if (Contains(line, "32 host")) return true;
            auto words = Split(line, " ", false);
            if (words.size() < 2)
                throw platform::ArgumentError("Unexpected line in the kernel's routing tree: '" + line + "'.");
            ip = words[1];
        }
    }
    return false;
}

std::vector<NetworkAdapter> PlatformHardwareInfo::GetNetworkAdapters() const {
    std::vector<NetworkAdapter> adapters;
    auto routes = TryReadLinesFromFile(Path("/proc/net/route"));
    auto fibTrie = TryReadLinesFromFile(Path("/proc/net/fib_trie"));

    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(Path("/sys/class/net"), ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());

    for (const auto& name : names) {
        NetworkAdapter adapter;
        adapter.Caption = adapter.Description = adapter.Name = adapter.NetConnectionID = adapter.ProductName = name;
        adapter.MACAddress = ToUpper(ReplaceAll(TryReadTextFromFile(Path("/sys/class/net/" + name + "/address")), ":"));
        SetIfParsed(adapter.Speed, ParseUInt64(TryReadTextFromFile(Path("/sys/class/net/" + name + "/speed"))));
        for (const auto& route : routes) {
            auto fields = Split(route, "\t", true);
            if (fields.size() < 8 || fields[0] != name) continue;
            const auto& destination = fields[1];
            const auto& gateway = fields[2];
            const auto& mask = fields[7];
            if (destination == "00000000" && mask == "00000000")
                adapter.DefaultIPGatewayList.push_back(IPAddress::Parse(HexToDecimalIP(gateway)));
            if (gateway == "00000000" && mask != "FFFFFFFF") {
                std::string network = HexToDecimalIP(destination);
                std::string netmask = HexToDecimalIP(mask);
                std::string ip;
                if (TryGetInterfaceIp(fibTrie, network, ip)) {
                    adapter.IPAddressList.push_back(IPAddress::Parse(ip));
                    adapter.IPSubnetList.push_back(IPAddress::Parse(netmask));
                }
            }
        }
        adapters.push_back(std::move(adapter));
    }
    return adapters;
}

namespace {

// The counters of one interface in /proc/net/dev: the fields after "name:".
// Large counters follow the colon without a blank, so the line is cut at the
// colon rather than split at blanks.
std::optional<std::vector<std::string>> DevCounters(const std::vector<std::string>& lines, const std::string& name) {
    for (const auto& line : lines) {
        auto colon = line.find(':');
        if (colon == std::string::npos || Trim(line.substr(0, colon)) != name) continue;
        return SplitWords(line.substr(colon + 1));
    }
    return std::nullopt;
}

} // namespace

std::vector<NetworkAdapter> PlatformHardwareInfo::GetNetworkAdapterList(bool includeBytesPersec, bool,
                                                                        int millisecondsDelayBetweenTwoMeasurements) {
    auto adapters = GetNetworkAdapters();
    if (!includeBytesPersec) return adapters;
    auto first = TryReadLinesFromFile(Path("/proc/net/dev"));
    Wait(millisecondsDelayBetweenTwoMeasurements);
    auto second = TryReadLinesFromFile(Path("/proc/net/dev"));
    for (auto& adapter : adapters) {
        auto a = DevCounters(first, adapter.Name), b = DevCounters(second, adapter.Name);
        if (!a || !b) continue;
        if (a->size() > 0 && b->size() > 0) {
            auto x = ParseUInt64((*a)[0]), y = ParseUInt64((*b)[0]);
            if (x && y) adapter.BytesReceivedPersec = *y - *x;
        }
        if (a->size() > 8 && b->size() > 8) {
            auto x = ParseUInt64((*a)[8]), y = ParseUInt64((*b)[8]);
            if (x && y) adapter.BytesSentPersec = *y - *x;
        }
    }
    return adapters;
}

// ---- Sound ------------------------------------------------------------------

std::vector<SoundDevice> PlatformHardwareInfo::GetSoundDeviceList() {
    std::vector<std::string> names;
    for (const auto& line : RunLines("lspci", {})) {
        if (!Contains(line, "Audio device") && !Contains(line, "Multimedia audio controller")) continue;
        auto parts = SplitAny(line, {"Audio device: ", "Multimedia audio controller: "}, false);
        if (parts.size() >= 2) names.push_back(parts[1]);
    }
    if (names.empty()) {
        for (const auto& line : TryReadLinesFromFile(Path("/proc/asound/cards"))) {
            if (!Contains(line, " at ")) continue;
            auto parts = Split(line, " at ", false);
            if (!parts.empty()) names.push_back(Trim(parts[0]));
        }
    }
    if (names.empty()) {
        for (const auto& line : RunLines("aplay", {"-l"})) {
            if (!StartsWith(line, "card ")) continue;
            names.push_back(Trim(Split(line, ":", true).back()));
        }
    }
    std::vector<SoundDevice> devices;
    for (auto& name : names) {
        SoundDevice d;
        d.Caption = d.Description = d.Name = name;
        devices.push_back(std::move(d));
    }
    return devices;
}

// ---- Video ------------------------------------------------------------------

std::vector<VideoController> PlatformHardwareInfo::GetVideoControllerList() {
    std::uint32_t width = 0, height = 0, refresh = 0;
    for (const auto& line : RunLines("xrandr", {"-q"})) {
        if (!Contains(line, "*") || !Contains(line, "x")) continue;
        auto words = Split(line, " ", false);
        if (words.size() < 2) continue;
        if (Contains(words[0], "x")) {
            auto wh = Split(words[0], "x", true);
            if (wh.size() >= 2) {
                SetIfParsed(width, ParseUInt32(wh[0]));
                SetIfParsed(height, ParseUInt32(wh[1]));
            }
        }
        if (auto rate = ParseDecimal(TrimChars(words[1], "*+"))) {
            double r = std::nearbyint(*rate); // halves go to the even neighbour
            refresh = r <= 0 ? 0u : r >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(r);
        }
    }

    std::vector<VideoController> controllers;
    for (const auto& line : RunLines("lspci", {})) {
        if (!Contains(line, "VGA compatible controller") && !Contains(line, "3D controller") &&
            !Contains(line, "Display controller"))
            continue;
        auto parts = Split(line, ":", true);
        if (parts.size() < 3) continue;
        std::string description = Trim(parts[2]);
        if (description.empty()) continue;
        std::string manufacturer;
        if (Contains(description, "Intel"))
            manufacturer = "Intel Corporation";
        else if (Contains(description, "AMD") || Contains(description, "Advanced Micro Devices") ||
                 Contains(description, "ATI"))
            manufacturer = "Advanced Micro Devices, Inc.";
        else if (Contains(ToUpper(description), "NVIDIA"))
            manufacturer = "NVIDIA Corporation";
        std::string name = ReplaceAll(description, "[AMD/ATI]");
        if (!manufacturer.empty()) name = ReplaceAll(name, manufacturer);

        VideoController vc;
        vc.Description = description;
        vc.Manufacturer = manufacturer;
        vc.Name = name;
        vc.CurrentHorizontalResolution = width;
        vc.CurrentVerticalResolution = height;
        vc.CurrentRefreshRate = refresh;
        controllers.push_back(std::move(vc));
    }
    return controllers;
}

} // namespace velquist::hardware::Linux
