#pragma once
// Reads and sets the Windows firewall state of the three network profiles
// through PowerShell, with netsh as the fallback. Blocking: callers run these
// on a worker thread.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "velquist/core/Services/Logging.h"

namespace velquist::services {

// The programs the probes start. On Windows they are the System32 copies by
// full path: an elevated process must not pick up a program of that name from
// its own or the current folder. The Linux stand-in finds them on PATH.
struct FirewallPrograms {
    std::filesystem::path PowerShell;
    std::filesystem::path Netsh;
    static FirewallPrograms Default();
};

class FirewallProbes {
public:
    static constexpr std::string_view AllProfiles = "All";

    explicit FirewallProbes(std::shared_ptr<logging::Logger> logger,
                            FirewallPrograms programs = FirewallPrograms::Default());

    // PowerShell's answer when it gives one, else netsh's, else false.
    bool CheckFirewallEnabled(std::string_view profile = AllProfiles) const;
    // No answer when the program could not be run or its output names no state.
    std::optional<bool> CheckFirewallPowerShell(std::string_view profile = AllProfiles) const;
    std::optional<bool> CheckFirewallNetsh(std::string_view profile = AllProfiles) const;

    // Sets all three profiles through PowerShell; when that does not succeed, through netsh.
    void SetFirewall(bool enable) const;

    // Runs the program elevated ("runas") in a hidden window and waits for it;
    // true when it ended with exit code 0. Failures are logged, never thrown.
    bool ExecuteCommand(const std::filesystem::path& fileName, const std::string& arguments) const;

    // The command lines of the set commands.
    static std::string PowerShellSetArguments(bool enable);
    static std::string NetshSetArguments(bool enable);

    // "Get-NetFirewallProfile | Format-Table Name,Enabled -HideTableHeaders"
    // output: one "<profile> True|False" line per profile. Lines that are
    // empty or blank are ignored; none left gives no answer.
    static std::optional<bool> ParsePowerShellOutput(std::string_view output, std::string_view profile);

    // "netsh advfirewall show allprofiles" output: each "<profile> Profile
    // Settings:" header names the profile whose state is the last word of the
    // next "State" line. No state word found gives no answer (a localised
    // layout therefore gives none).
    static std::optional<bool> ParseNetshOutput(std::string_view output, std::string_view profile);

private:
    // Standard output of the program run hidden, read to its end.
    static std::string ReadOutput(const std::filesystem::path& fileName, const std::vector<std::string>& arguments);

    std::shared_ptr<logging::Logger> _logger;
    FirewallPrograms _programs;
};

} // namespace velquist::services
