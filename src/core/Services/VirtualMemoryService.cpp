#include "velquist/core/Services/VirtualMemoryService.h"

#include "velquist/platform/Environment.h"
#include "velquist/platform/Errors.h"
#include "velquist/platform/WindowsPath.h"
#include "velquist/platform/Registry.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

namespace velquist::services {

namespace {

using platform::RegistryHive;
using platform::RegistryKey;
using platform::RegistryValue;
using platform::RegistryValueKind;
using platform::RegistryView;

constexpr const char* FormatError = "Input string was not in a correct format.";
constexpr const char* OverflowError = "Value was either too large or too small for a UInt32.";

// The white space .NET's number parsing skips: tab to carriage return, and blank.
bool IsNumberWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool IsTrimmedWhite(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string Trim(std::string_view text) {
    while (!text.empty() && IsTrimmedWhite(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && IsTrimmedWhite(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return std::string(text);
}

// Splits at every single blank: two blanks in a row give an empty part.
std::vector<std::string> SplitAtBlanks(const std::string& entry) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : entry) {
        if (c == ' ') {
            parts.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    parts.push_back(std::move(current));
    return parts;
}

// A part that is no number ends the whole check.
struct BadSize {
    std::string Message;
};

std::uint32_t SizeOf(const std::string& part) {
    auto parsed = VirtualMemoryService::ParseUInt32(part);
    if (!parsed.Value) throw BadSize{parsed.Error};
    return *parsed.Value;
}

} // namespace

VirtualMemoryService::VirtualMemoryService(std::shared_ptr<logging::Logger> logger) : _logger(std::move(logger)) {}

VirtualMemoryService::ParseResult VirtualMemoryService::ParseUInt32(std::string_view text) {
    while (!text.empty() && IsNumberWhite(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsNumberWhite(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return {std::nullopt, FormatError};
    std::uint64_t value = 0;
    bool overflow = false;
    for (char c : text) {
        if (c < '0' || c > '9') return {std::nullopt, FormatError};
        if (!overflow) {
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
            if (value > std::numeric_limits<std::uint32_t>::max()) overflow = true;
        }
    }
    if (overflow || (negative && value != 0)) return {std::nullopt, OverflowError};
    return {static_cast<std::uint32_t>(value), {}};
}

std::vector<std::string> VirtualMemoryService::EntriesOfText(std::string_view text) {
    std::vector<std::string> entries;
    std::string current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            if (!current.empty()) entries.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) entries.push_back(std::move(current));
    return entries;
}

double VirtualMemoryService::InstalledMemoryGigabytes(const std::vector<hardware::Memory>& modules) {
    double sum = 0;
    for (const auto& module : modules) sum += static_cast<double>(module.Capacity);
    // Rounded to one decimal with halves to the even digit.
    return std::nearbyint(sum / 1024 / 1024 / 1024 * 10.0) / 10.0;
}

std::pair<double, double> VirtualMemoryService::RecommendedSizes(const std::vector<hardware::Memory>& modules) {
    const double gigabytes = InstalledMemoryGigabytes(modules);
    const double megabytes = gigabytes * 1024;
    if (gigabytes < 32) return {megabytes * 1.5, megabytes * 2.5};
    return {megabytes, megabytes};
}

double VirtualMemoryService::WholeMegabytes(double size) { return std::nearbyint(size); }

std::string VirtualMemoryService::SizeText(double size) {
    const double whole = WholeMegabytes(size);
    // -0 and the like print as "0".
    return fmt::format("{:.0f}", whole == 0 ? 0.0 : whole);
}

std::string VirtualMemoryService::PageFilePathFor(const std::optional<std::string>& systemDrive,
                                                  const std::string& systemDirectory) {
    std::string drive;
    if (systemDrive && !systemDrive->empty()) {
        drive = *systemDrive;
    } else if (systemDirectory.size() >= 2 && systemDirectory[1] == ':' &&
               ((systemDirectory[0] >= 'A' && systemDirectory[0] <= 'Z') ||
                (systemDirectory[0] >= 'a' && systemDirectory[0] <= 'z'))) {
        drive = systemDirectory.substr(0, 2);
    } else {
        // A system directory without a drive letter (not seen on Windows).
        drive = "C:";
    }
    if (drive.back() != '\\' && drive.back() != '/') drive += '\\';
    return drive + std::string(PageFileName);
}

std::string VirtualMemoryService::PageFilePath() {
    return PageFilePathFor(platform::GetEnvironmentVariable("systemdrive"), platform::WindowsSystemDirectoryText());
}

bool VirtualMemoryService::CheckVirtualMemorySetting(double initialSize, double maximumSize) const {
    try {
        auto key = RegistryKey::Open(RegistryHive::LocalMachine, RegistryView::Registry64,
                                     std::string(MemoryManagementKey), false);
        if (!key) return false;
        const auto value = key->GetValue(std::string(PagingFilesValue));
        if (!value) return false;
        std::vector<std::string> entries;
        switch (value->Kind) {
        case RegistryValueKind::MultiString:
            for (const auto& item : std::get<std::vector<std::string>>(value->Data))
                if (!item.empty()) entries.push_back(item);
            break;
        case RegistryValueKind::String:
        case RegistryValueKind::ExpandString:
            entries = EntriesOfText(std::get<std::string>(value->Data));
            break;
        default:
            return false;
        }
        // The sizes are written in whole megabytes; a wish is met by the size it writes.
        const double initial = WholeMegabytes(initialSize);
        const double maximum = WholeMegabytes(maximumSize);
        for (const auto& entry : entries) {
            const auto parts = SplitAtBlanks(Trim(entry));
            if (parts.size() < 3) continue;
            if (static_cast<double>(SizeOf(parts[1])) < initial) continue;
            if (static_cast<double>(SizeOf(parts[2])) < maximum) continue;
            return true;
        }
        return false;
    } catch (const BadSize& bad) {
        if (_logger) _logger->Error("读取虚拟内存设置异常,{Message}", bad.Message);
    } catch (const std::exception& e) {
        if (_logger) _logger->Error(e, "读取虚拟内存设置异常,{Message}", std::string(e.what()));
    } catch (...) {
        if (_logger) _logger->Error("读取虚拟内存设置异常,{Message}", std::string("unknown error"));
    }
    return false;
}

void VirtualMemoryService::SettingVirtualMemory() const { Write(PageFilePath() + " 0 0"); }

void VirtualMemoryService::SettingVirtualMemory(double initialSize, double maximumSize) const {
    Write(PageFilePath() + " " + SizeText(initialSize) + " " + SizeText(maximumSize));
}

void VirtualMemoryService::Write(const std::string& text) const {
    try {
        auto key = RegistryKey::Open(RegistryHive::LocalMachine, RegistryView::Registry64,
                                     std::string(MemoryManagementKey), true);
        if (!key) {
            if (_logger) _logger->Error("无法访问注册表键");
            return;
        }
        key->SetValue(std::string(PagingFilesValue), RegistryValue{RegistryValueKind::String, text});
    } catch (const std::exception& e) {
        if (_logger) _logger->Error(e, "设置虚拟内存设置异常,{Message}", std::string(e.what()));
    } catch (...) {
        if (_logger) _logger->Error("设置虚拟内存设置异常,{Message}", std::string("unknown error"));
    }
}

} // namespace velquist::services
