#pragma once
// Fake "powershell" and "netsh" programs for the firewall tests: small shell
// scripts in a temporary folder that becomes the whole PATH. They share a state
// file (one "<profile> True|False" line per profile) so that a set changes what
// the next read prints, print a recorded output instead when one is given, log
// every call with its arguments, and can be held at a read or a set until the
// test releases them.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace velquist::testsupport {

class FakeFirewallPrograms {
public:
    struct Options {
        bool PowerShell = true;
        bool Netsh = true;
    };

    FakeFirewallPrograms() : FakeFirewallPrograms(Options{}) {}
    explicit FakeFirewallPrograms(Options options)
        : _folder(std::filesystem::temp_directory_path() /
                  ("velquist-fake-firewall-" + std::to_string(::getpid()) + "-" + std::to_string(NextId()))) {
        std::filesystem::remove_all(_folder);
        std::filesystem::create_directories(_folder);
        if (options.PowerShell) WriteScript("powershell", PowerShellScript());
        if (options.Netsh) WriteScript("netsh", NetshScript());
        SetState(true, true, true);
        if (const char* path = std::getenv("PATH")) _oldPath = std::string(path);
        ::setenv("PATH", _folder.c_str(), 1);
    }

    ~FakeFirewallPrograms() {
        if (_oldPath) {
            ::setenv("PATH", _oldPath->c_str(), 1);
        } else {
            ::unsetenv("PATH");
        }
        Release("hold-read");
        Release("hold-set");
        std::error_code ignored;
        std::filesystem::remove_all(_folder, ignored);
    }

    FakeFirewallPrograms(const FakeFirewallPrograms&) = delete;
    FakeFirewallPrograms& operator=(const FakeFirewallPrograms&) = delete;

    const std::filesystem::path& Folder() const { return _folder; }

    void SetState(bool domain, bool privateProfile, bool publicProfile) {
        Write("state", std::string("Domain ") + Word(domain) + "\nPrivate " + Word(privateProfile) + "\nPublic " +
                           Word(publicProfile) + "\n");
    }
    // The three profiles' states as the fakes keep them: "True"/"False" each.
    std::string State() const { return Read("state"); }

    // What the read prints instead of the state's layout.
    void SetPowerShellOutput(const std::string& bytes) { Write("powershell.out", bytes); }
    void SetNetshOutput(const std::string& bytes) { Write("netsh.out", bytes); }
    // The PowerShell set ends with exit code 1 and changes nothing.
    void FailPowerShellSet() { Write("powershell.fail-set", ""); }

    // Holds the next reads (sets) until released; the fake writes
    // "<what>.started" when it begins to wait.
    void Hold(const std::string& what) { Write(what, ""); }
    void Release(const std::string& what) {
        std::error_code ignored;
        std::filesystem::remove(_folder / what, ignored);
    }
    bool Started(const std::string& what) const { return std::filesystem::exists(_folder / (what + ".started")); }

    // One line per call: "[program][argument]...".
    std::vector<std::string> Calls() const {
        std::vector<std::string> calls;
        std::istringstream in(Read("calls.log"));
        for (std::string line; std::getline(in, line);) calls.push_back(line);
        return calls;
    }

private:
    static int NextId() {
        static int id = 0;
        return ++id;
    }
    static const char* Word(bool on) { return on ? "True" : "False"; }

    static std::string PowerShellScript() {
        return R"(#!/bin/sh
d="${0%/*}"
{ printf '[powershell]'; printf '[%s]' "$@"; printf '\n'; } >> "$d/calls.log"
case "$*" in
*Get-NetFirewallProfile*)
  if [ -f "$d/hold-read" ]; then : > "$d/hold-read.started"; fi
  while [ -f "$d/hold-read" ]; do /bin/sleep 0.02; done
  if [ -f "$d/powershell.out" ]; then /bin/cat "$d/powershell.out"; exit 0; fi
  printf '\r\n'
  while read -r name state; do printf '%-7s %s\r\n' "$name" "$state"; done < "$d/state"
  printf '\r\n\r\n'
  ;;
*Set-NetFirewallProfile*)
  if [ -f "$d/hold-set" ]; then : > "$d/hold-set.started"; fi
  while [ -f "$d/hold-set" ]; do /bin/sleep 0.02; done
  if [ -f "$d/powershell.fail-set" ]; then exit 1; fi
  case "$*" in *"-Enabled True"*) v=True ;; *) v=False ;; esac
  printf 'Domain %s\nPrivate %s\nPublic %s\n' $v $v $v > "$d/state.new" && /bin/mv "$d/state.new" "$d/state"
  ;;
*) exit 2 ;;
esac
)";
    }

    static std::string NetshScript() {
        return R"(#!/bin/sh
d="${0%/*}"
{ printf '[netsh]'; printf '[%s]' "$@"; printf '\n'; } >> "$d/calls.log"
case "$*" in
"advfirewall show allprofiles")
  if [ -f "$d/hold-read" ]; then : > "$d/hold-read.started"; fi
  while [ -f "$d/hold-read" ]; do /bin/sleep 0.02; done
  if [ -f "$d/netsh.out" ]; then /bin/cat "$d/netsh.out"; exit 0; fi
  printf '\r\n'
  while read -r name state; do
    if [ "$state" = True ]; then s=ON; else s=OFF; fi
    printf '%s Profile Settings: \r\n' "$name"
    printf -- '----------------------------------------------------------------------\r\n'
    printf 'State                                 %s\r\n' "$s"
    printf 'Firewall Policy                       BlockInbound,AllowOutbound\r\n'
    printf 'LocalFirewallRules                    N/A (GPO-store only)\r\n'
    printf 'LocalConSecRules                      N/A (GPO-store only)\r\n'
    printf 'InboundUserNotification               Enable\r\n'
    printf 'RemoteManagement                      Disable\r\n'
    printf 'UnicastResponseToMulticast            Enable\r\n\r\n'
    printf 'Logging:\r\n'
    printf 'LogAllowedConnections                 Disable\r\n'
    printf 'LogDroppedConnections                 Disable\r\n'
    printf 'FileName                              %%systemroot%%\\system32\\LogFiles\\Firewall\\pfirewall.log\r\n'
    printf 'MaxFileSize                           4096\r\n\r\n'
  done < "$d/state"
  printf 'Ok.\r\n\r\n'
  ;;
"advfirewall set allprofiles state on") v=True ;;
"advfirewall set allprofiles state off") v=False ;;
*) exit 1 ;;
esac
if [ -n "$v" ]; then
  printf 'Domain %s\nPrivate %s\nPublic %s\n' $v $v $v > "$d/state.new" && /bin/mv "$d/state.new" "$d/state"
fi
)";
    }

    void WriteScript(const std::string& name, const std::string& text) {
        Write(name, text);
        std::filesystem::permissions(_folder / name, std::filesystem::perms::owner_all);
    }
    void Write(const std::string& name, const std::string& bytes) const {
        const auto temporary = _folder / (name + ".writing");
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out << bytes;
        }
        std::filesystem::rename(temporary, _folder / name);
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(_folder / name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path _folder;
    std::optional<std::string> _oldPath;
};

} // namespace velquist::testsupport
