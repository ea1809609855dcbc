#include "velquist/core/Services/FirewallProbes.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <utility>
#include <vector>

#include "velquist/platform/Errors.h"
#include "velquist/platform/KnownFolders.h"
#include "velquist/platform/Process.h"

namespace velquist::services {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool EndsWithIgnoreCase(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && EqualsIgnoreCase(text.substr(text.size() - tail.size()), tail);
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The output's lines, split at every CR and LF; empty pieces are dropped.
std::vector<std::string_view> Lines(std::string_view output) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start <= output.size()) {
        const std::size_t end = output.find_first_of("\r\n", start);
        const std::size_t stop = end == std::string_view::npos ? output.size() : end;
        if (stop > start) lines.push_back(output.substr(start, stop - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

// The line's words, split at blanks; empty pieces are dropped.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !IsBlank(line[i])) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

} // namespace

FirewallPrograms FirewallPrograms::Default() {
#ifdef _WIN32
    const std::filesystem::path system = platform::SystemDirectory();
    return {system / "WindowsPowerShell" / "v1.0" / "powershell.exe", system / "netsh.exe"};
#else
    return {"powershell", "netsh"};
#endif
}

FirewallProbes::FirewallProbes(std::shared_ptr<logging::Logger> logger, FirewallPrograms programs)
    : _logger(std::move(logger)), _programs(std::move(programs)) {
    if (!_logger) _logger = logging::GetLogger("FireWallViewModel");
}

std::string FirewallProbes::PowerShellSetArguments(bool enable) {
    return std::string("-NoProfile -NonInteractive -Command \"Set-NetFirewallProfile -Profile Domain,Public,Private "
                       "-Enabled ") +
           (enable ? "True" : "False") + "\"";
}

std::string FirewallProbes::NetshSetArguments(bool enable) {
    return std::string("advfirewall set allprofiles state ") + (enable ? "on" : "off");
}

bool FirewallProbes::CheckFirewallEnabled(std::string_view profile) const {
    if (const auto answer = CheckFirewallPowerShell(profile)) return *answer;
    if (const auto answer = CheckFirewallNetsh(profile)) return *answer;
    return false;
}

std::string FirewallProbes::ReadOutput(const std::filesystem::path& fileName,
                                       const std::vector<std::string>& arguments) {
    platform::ProcessStartInfo start;
    start.FileName = fileName.string();
    start.Arguments = arguments;
    start.CreateNoWindow = true;
    start.RedirectOutput = true;
    const auto process = platform::Process::Start(start);
    // Waits for the end of the output as well as for the exit; the exit code is not looked at.
    process->WaitForExit();
    return process->StandardOutput();
}

std::optional<bool> FirewallProbes::CheckFirewallPowerShell(std::string_view profile) const {
    try {
        const std::string output =
            ReadOutput(_programs.PowerShell, {"-NoProfile", "-NonInteractive", "-Command",
                                              "Get-NetFirewallProfile | Format-Table Name,Enabled -HideTableHeaders"});
        return ParsePowerShellOutput(output, profile);
    } catch (const std::exception& e) {
        _logger->Error(e, "CheckFirewallPowerShellAsync");
    } catch (...) {
        _logger->Error("CheckFirewallPowerShellAsync");
    }
    return std::nullopt;
}

std::optional<bool> FirewallProbes::CheckFirewallNetsh(std::string_view profile) const {
    try {
        const std::string output = ReadOutput(_programs.Netsh, {"advfirewall", "show", "allprofiles"});
        return ParseNetshOutput(output, profile);
    } catch (const std::exception& e) {
        _logger->Error(e, "CheckFirewallNetshAsync");
    } catch (...) {
        _logger->Error("CheckFirewallNetshAsync");
    }
    return std::nullopt;
}

std::optional<bool> FirewallProbes::ParsePowerShellOutput(std::string_view output, std::string_view profile) {
    std::vector<std::vector<std::string_view>> rows;
    for (const std::string_view line : Lines(output)) {
        auto words = Words(Trim(line));
        // A blank line reads as no line at all.
        if (!words.empty()) rows.push_back(std::move(words));
    }
    if (rows.empty()) return std::nullopt;

    if (EqualsIgnoreCase(profile, AllProfiles)) {
        for (const auto& words : rows) {
            if (words.size() >= 2 && EqualsIgnoreCase(words[1], "False")) return false;
        }
        return true;
    }
    for (const auto& words : rows) {
        if (words.size() >= 2 && EqualsIgnoreCase(words[0], profile)) return EqualsIgnoreCase(words[1], "True");
    }
    return std::nullopt;
}

std::optional<bool> FirewallProbes::ParseNetshOutput(std::string_view output, std::string_view profile) {
    constexpr std::string_view header = " Profile Settings:";
    std::vector<std::pair<std::string, std::string>> states; // profile, state word
    std::optional<std::string> pending;
    for (const std::string_view line : Lines(output)) {
        const std::string_view text = Trim(line);
        if (EndsWithIgnoreCase(text, header)) {
            const std::string_view name = Trim(text.substr(0, text.size() - header.size()));
            pending = name.empty() ? std::nullopt : std::optional<std::string>(std::string(name));
            continue;
        }
        if (!pending) continue;
        const auto words = Words(text);
        if (words.size() >= 2 && EqualsIgnoreCase(words[0], "State")) {
            states.emplace_back(std::move(*pending), std::string(words.back()));
            pending.reset();
        }
    }
    if (states.empty()) return std::nullopt;

    if (EqualsIgnoreCase(profile, AllProfiles)) {
        for (const auto& [name, state] : states) {
            if (EqualsIgnoreCase(state, "OFF")) return false;
        }
        return true;
    }
    for (const auto& [name, state] : states) {
        if (EqualsIgnoreCase(name, profile)) return EqualsIgnoreCase(state, "ON");
    }
    return std::nullopt;
}

void FirewallProbes::SetFirewall(bool enable) const {
    if (!ExecuteCommand(_programs.PowerShell, PowerShellSetArguments(enable))) {
        ExecuteCommand(_programs.Netsh, NetshSetArguments(enable));
    }
}

bool FirewallProbes::ExecuteCommand(const std::filesystem::path& fileName, const std::string& arguments) const {
    try {
        platform::ShellExecuteInfo info;
        info.File = fileName.string();
        info.Arguments = arguments;
        info.Verb = "runas";
        info.Hidden = true;
        const auto process = platform::ShellExecute(info);
        if (!process) throw platform::InvalidOperationError("The shell started no process for " + info.File + ".");
        return process->WaitForExit() == 0;
    } catch (const std::exception& e) {
        _logger->Error(e, "ExecuteCommandAsync");
    } catch (...) {
        _logger->Error("ExecuteCommandAsync");
    }
    return false;
}

} // namespace velquist::services
