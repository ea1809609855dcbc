#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "FakeFirewallPrograms.h"
#include "TestLog.h"
#include "velquist/core/Services/FirewallProbes.h"

using velquist::services::FirewallProbes;
using velquist::services::FirewallPrograms;
using velquist::testsupport::FakeFirewallPrograms;

namespace {

std::string Fixture(const std::string& name) {
    return velquist::testing::ReadBytes(std::filesystem::path(VELQUIST_TEST_FIXTURES) / "firewall" / name);
}

std::shared_ptr<velquist::logging::Logger> Logger() {
    velquist::testing::TestProgramFolder();
    return velquist::logging::GetLogger("FireWallViewModel");
}

struct ParseCase {
    const char* Name;
    std::string Output;
    const char* Profile;
    std::optional<bool> Expected;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.Name; }

class PowerShellParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(PowerShellParse, ReadsTheProfileLines) {
    const auto& c = GetParam();
    EXPECT_EQ(FirewallProbes::ParsePowerShellOutput(c.Output, c.Profile), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, PowerShellParse,
    ::testing::Values(ParseCase{"AllTrue", Fixture("powershell-all-true.txt"), "All", true},
                      ParseCase{"OneFalse", Fixture("powershell-public-false.txt"), "All", false},
                      ParseCase{"AllIgnoresCase", Fixture("powershell-public-false.txt"), "aLL", false},
                      ParseCase{"FalseInAnyCase", "Domain TRUE\nPrivate false\nPublic True\n", "All", false},
                      ParseCase{"BlankLinesAndTrailingBlanks",
                                "\r\n   \r\n\tDomain    True   \r\n\r\nPrivate\tTrue \r\n  Public  True\t\r\n \r\n\r\n",
                                "All", true},
                      ParseCase{"BlankLinesAroundAFalse",
                                "\n\n  Domain   True  \n \n Private  False   \n\nPublic True\n\n", "All", false},
                      ParseCase{"Empty", "", "All", std::nullopt},
                      ParseCase{"OnlyLineEnds", "\r\n\r\n\n\r", "All", std::nullopt},
                      ParseCase{"OnlyBlankLines", "  \r\n\t\r\n   ", "All", std::nullopt},
                      ParseCase{"NamedProfileOn", Fixture("powershell-public-false.txt"), "Private", true},
                      ParseCase{"NamedProfileOff", Fixture("powershell-public-false.txt"), "public", false},
                      ParseCase{"NamedProfileMissing", Fixture("powershell-all-true.txt"), "Guest", std::nullopt},
                      ParseCase{"NamedProfileWithoutState", "Domain\r\nPrivate True\r\n", "Domain", std::nullopt}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.Name); });

class NetshParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(NetshParse, ReadsTheStateUnderEachProfileHeader) {
    const auto& c = GetParam();
    EXPECT_EQ(FirewallProbes::ParseNetshOutput(c.Output, c.Profile), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, NetshParse,
    ::testing::Values(
        ParseCase{"Windows10AllOn", Fixture("netsh-win10-en-all-on.txt"), "All", true},
        ParseCase{"Windows11PrivateOff", Fixture("netsh-win11-en-private-off.txt"), "All", false},
        ParseCase{"Windows11PrivateOffNamed", Fixture("netsh-win11-en-private-off.txt"), "private", false},
        ParseCase{"Windows11PublicOnNamed", Fixture("netsh-win11-en-private-off.txt"), "Public", true},
        ParseCase{"Windows11DomainOnNamed", Fixture("netsh-win11-en-private-off.txt"), "DOMAIN", true},
        ParseCase{"UnknownProfileNamed", Fixture("netsh-win10-en-all-on.txt"), "Guest", std::nullopt},
        ParseCase{"LocalisedLayout", Fixture("netsh-de-localised.txt"), "All", std::nullopt},
        ParseCase{"LocalisedLayoutNamed", Fixture("netsh-de-localised.txt"), "Domain", std::nullopt},
        ParseCase{"Unparseable", "The following command was not found: advfirewall show allprofiles.\r\n", "All",
                  std::nullopt},
        ParseCase{"Empty", "", "All", std::nullopt},
        // The profile name and "State" never stand on one line in netsh's output.
        ParseCase{"StateOnTheHeaderLineIsNotRead", "Domain Profile Settings: State OFF\r\nOk.\r\n", "All",
                  std::nullopt},
        ParseCase{"StateWithoutAHeaderIsNotRead", "State    OFF\r\nDomain Profile Settings:\r\nState ON\r\n", "All",
                  true},
        ParseCase{"OnlyTheFirstStateLineCounts",
                  "Public Profile Settings:\nState ON\nState OFF\nPrivate Profile Settings:\nState ON\n", "All", true},
        ParseCase{"LfLineEndsAndLowerCase", "domain profile settings:\nstate off\n", "All", false}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.Name); });

// The probes against the fake programs on PATH.
class FirewallProbesProcess : public ::testing::Test {
protected:
    FirewallProbes Probes() const { return FirewallProbes(Logger()); }
};

TEST_F(FirewallProbesProcess, PowerShellRunsWithoutProfileAndNonInteractiveBeforeTheCommand) {
    FakeFirewallPrograms fakes;
    fakes.SetState(true, true, false);
    EXPECT_EQ(Probes().CheckFirewallPowerShell(), false);
    EXPECT_EQ(Probes().CheckFirewallPowerShell("Domain"), true);
    const auto calls = fakes.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "[powershell][-NoProfile][-NonInteractive][-Command][Get-NetFirewallProfile | Format-Table "
                        "Name,Enabled -HideTableHeaders]");
}

TEST_F(FirewallProbesProcess, RecordedOutputsGiveTheSameAnswersThroughTheProcess) {
    FakeFirewallPrograms fakes;
    fakes.SetPowerShellOutput(Fixture("powershell-public-false.txt"));
    fakes.SetNetshOutput(Fixture("netsh-win11-en-private-off.txt"));
    EXPECT_EQ(Probes().CheckFirewallPowerShell(), false);
    EXPECT_EQ(Probes().CheckFirewallNetsh(), false);
    EXPECT_EQ(Probes().CheckFirewallNetsh("Public"), true);
    EXPECT_EQ(fakes.Calls().back(), "[netsh][advfirewall][show][allprofiles]");
}

TEST_F(FirewallProbesProcess, NetshDecidesWhenPowerShellPrintsNothing) {
    FakeFirewallPrograms fakes;
    fakes.SetPowerShellOutput("\r\n\r\n");
    fakes.SetState(true, false, true);
    EXPECT_FALSE(Probes().CheckFirewallEnabled());
    fakes.SetState(true, true, true);
    EXPECT_TRUE(Probes().CheckFirewallEnabled());
    EXPECT_EQ(fakes.Calls().size(), 4u);
}

TEST_F(FirewallProbesProcess, NeitherProbeAnsweringShowsOff) {
    FakeFirewallPrograms fakes;
    fakes.SetPowerShellOutput("");
    fakes.SetNetshOutput(Fixture("netsh-de-localised.txt"));
    EXPECT_FALSE(Probes().CheckFirewallEnabled());
}

TEST_F(FirewallProbesProcess, MissingPowerShellIsLoggedAndNetshReads) {
    FakeFirewallPrograms fakes({.PowerShell = false, .Netsh = true});
    fakes.SetState(true, true, true);
    const auto before = velquist::testing::LoggedLinesWith("CheckFirewallPowerShellAsync").size();
    EXPECT_EQ(Probes().CheckFirewallPowerShell(), std::nullopt);
    EXPECT_TRUE(Probes().CheckFirewallEnabled());
    const auto lines = velquist::testing::LoggedLinesWith("CheckFirewallPowerShellAsync");
    ASSERT_EQ(lines.size(), before + 2);
    EXPECT_NE(lines.back().find(" Error CheckFirewallPowerShellAsync"), std::string::npos) << lines.back();
}

TEST_F(FirewallProbesProcess, MissingNetshIsLoggedAndGivesNoAnswer) {
    FakeFirewallPrograms fakes({.PowerShell = false, .Netsh = false});
    EXPECT_EQ(Probes().CheckFirewallNetsh(), std::nullopt);
    EXPECT_FALSE(Probes().CheckFirewallEnabled());
    EXPECT_FALSE(velquist::testing::LoggedLinesWith("CheckFirewallNetshAsync").empty());
}

TEST_F(FirewallProbesProcess, SetGoesThroughPowerShellAlone) {
    FakeFirewallPrograms fakes;
    fakes.SetState(true, false, true);
    Probes().SetFirewall(false);
    EXPECT_EQ(fakes.State(), "Domain False\nPrivate False\nPublic False\n");
    Probes().SetFirewall(true);
    EXPECT_EQ(fakes.State(), "Domain True\nPrivate True\nPublic True\n");
    const auto calls = fakes.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "[powershell][-NoProfile][-NonInteractive][-Command][Set-NetFirewallProfile -Profile "
                        "Domain,Public,Private -Enabled False]");
    EXPECT_EQ(calls[1], "[powershell][-NoProfile][-NonInteractive][-Command][Set-NetFirewallProfile -Profile "
                        "Domain,Public,Private -Enabled True]");
}

TEST_F(FirewallProbesProcess, AFailingPowerShellSetFallsBackOnNetsh) {
    FakeFirewallPrograms fakes;
    fakes.FailPowerShellSet();
    fakes.SetState(false, false, false);
    Probes().SetFirewall(true);
    EXPECT_EQ(fakes.State(), "Domain True\nPrivate True\nPublic True\n");
    const auto calls = fakes.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], "[netsh][advfirewall][set][allprofiles][state][on]");
}

TEST_F(FirewallProbesProcess, MissingPowerShellSetsThroughNetshAndLogsTheFailure) {
    FakeFirewallPrograms fakes({.PowerShell = false, .Netsh = true});
    const auto before = velquist::testing::LoggedLinesWith("ExecuteCommandAsync").size();
    Probes().SetFirewall(false);
    EXPECT_EQ(fakes.State(), "Domain False\nPrivate False\nPublic False\n");
    EXPECT_EQ(fakes.Calls(), std::vector<std::string>{"[netsh][advfirewall][set][allprofiles][state][off]"});
    EXPECT_EQ(velquist::testing::LoggedLinesWith("ExecuteCommandAsync").size(), before + 1);
}

TEST_F(FirewallProbesProcess, ExecuteCommandReportsTheExitCode) {
    FakeFirewallPrograms fakes;
    EXPECT_TRUE(Probes().ExecuteCommand("netsh", "advfirewall set allprofiles state off"));
    EXPECT_FALSE(Probes().ExecuteCommand("netsh", "advfirewall frobnicate"));
    EXPECT_FALSE(Probes().ExecuteCommand("no-such-program", ""));
}

TEST(FirewallPrograms, LinuxFindsTheProgramsOnPath) {
#ifdef _WIN32
    const auto programs = FirewallPrograms::Default();
    EXPECT_TRUE(programs.PowerShell.is_absolute());
    EXPECT_TRUE(programs.Netsh.is_absolute());
#else
    const auto programs = FirewallPrograms::Default();
    EXPECT_EQ(programs.PowerShell, "powershell");
    EXPECT_EQ(programs.Netsh, "netsh");
#endif
}

} // namespace
