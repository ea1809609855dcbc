#include <velquist/platform/CommandLine.h>
#include <velquist/platform/Process.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <shellapi.h>
#endif

using velquist::platform::BuildCommandLine;
using velquist::platform::Process;
using velquist::platform::ProcessStartInfo;
using velquist::platform::QuoteCommandLineArgument;
using velquist::platform::SplitCommandLineArguments;
using velquist::tests::ChildProgram;
using velquist::tests::DecodeArguments;

namespace {

struct QuoteCase {
    std::string Argument;
    std::string Quoted;
};

const std::vector<QuoteCase> QuoteCases = {
    {"plain", "plain"},
    {"", "\"\""},
    {"with space", "\"with space\""},
    {"C:\\Program Files\\Velquist\\", "\"C:\\Program Files\\Velquist\\\\\""},
    {"C:\\Temp\\", "C:\\Temp\\"},
    {"say \"hi\"", "\"say \\\"hi\\\"\""},
    {"\"", "\"\\\"\""},
    {"a\\\"b", "\"a\\\\\\\"b\""},
    {"a\\\\b", "a\\\\b"},
    {"tab\there", "\"tab\there\""},
    {"--dir=\"D:\\Downloads\"", "\"--dir=\\\"D:\\Downloads\\\"\""},
    {"\\\\server\\share\\", "\\\\server\\share\\"},
    {"ends with \\\\", "\"ends with \\\\\\\\\""},
};

struct SplitCase {
    std::string Line;
    std::vector<std::string> Arguments;
};

const std::vector<SplitCase> SplitCases = {
    {"", {}},
    {"   \t ", {}},
    {"a b  c", {"a", "b", "c"}},
    {"  leading\tand\ttabs  ", {"leading", "and", "tabs"}},
    {"\"a b\" c", {"a b", "c"}},
    {"\"\"", {""}},
    {"a \"\" b", {"a", "", "b"}},
    {"a\\\\b", {"a\\\\b"}},
    {"\"C:\\Program Files\\\\\"", {"C:\\Program Files\\"}},
    {"\"C:\\Program Files\\\" next", {"C:\\Program Files\" next"}},
    {"a\\\"b", {"a\"b"}},
    {"a\\\\\\\"b", {"a\\\"b"}},
    {"a\\\\\\\\\"b c\"", {"a\\\\b c"}},
    {"ab\"c d\"e", {"abc de"}},
    {"\"a\"\"b c\"", {"a\"b", "c"}},
    {"\"a\"\"\"b", {"a\"b"}},
    {"-s -clean -noreboot", {"-s", "-clean", "-noreboot"}},
    {"-Command \"Get-NetFirewallProfile | Format-Table Name,Enabled -HideTableHeaders\"",
     {"-Command", "Get-NetFirewallProfile | Format-Table Name,Enabled -HideTableHeaders"}},
};

std::vector<std::string> RoundTripArguments() {
    std::vector<std::string> arguments;
    for (const auto& c : QuoteCases) arguments.push_back(c.Argument);
    arguments.push_back("Z\xC3\xBCrich \xE2\x9C\x93");
    arguments.push_back("\\\"\\\\\"");
    arguments.push_back("  ");
    return arguments;
}

} // namespace

TEST(CommandLineTest, QuotesArgumentsOnlyWhereNeeded) {
    for (const auto& c : QuoteCases) EXPECT_EQ(QuoteCommandLineArgument(c.Argument), c.Quoted) << c.Argument;
}

TEST(CommandLineTest, BuildsTheLineWithTheProgramFirst) {
    EXPECT_EQ(BuildCommandLine("C:\\Program Files\\tool.exe", {"a b", "", "c"}),
              "\"C:\\Program Files\\tool.exe\" \"a b\" \"\" c");
    EXPECT_EQ(BuildCommandLine("tool", {}), "tool");
}

TEST(CommandLineTest, SplitsLinesAsCommandLineToArgvW) {
    for (const auto& c : SplitCases) EXPECT_EQ(SplitCommandLineArguments(c.Line), c.Arguments) << c.Line;
}

TEST(CommandLineTest, SplittingAQuotedLineGivesTheArgumentsBack) {
    const auto arguments = RoundTripArguments();
    const std::string line = BuildCommandLine("program", arguments).substr(std::string("program ").size());
    EXPECT_EQ(SplitCommandLineArguments(line), arguments);
}

TEST(CommandLineTest, AChildReceivesEveryArgumentIntact) {
    ProcessStartInfo info;
    info.FileName = ChildProgram();
    info.Arguments = {"args"};
    const auto arguments = RoundTripArguments();
    info.Arguments.insert(info.Arguments.end(), arguments.begin(), arguments.end());
    auto process = Process::Start(info);
    ASSERT_EQ(process->WaitForExit(), 0);
    EXPECT_EQ(DecodeArguments(process->StandardOutput()), arguments);
}

#ifdef _WIN32
TEST(CommandLineTest, SplittingAgreesWithTheSystemParser) {
    for (const auto& c : SplitCases) {
        const std::string line = "program " + c.Line;
        const int wideSize = MultiByteToWideChar(CP_UTF8, 0, line.c_str(), -1, nullptr, 0);
        std::wstring wide(wideSize, L'\0');
        MultiByteToWideChar(CP_UTF8, 0, line.c_str(), -1, wide.data(), wideSize);
        int count = 0;
        LPWSTR* parsed = CommandLineToArgvW(wide.c_str(), &count);
        ASSERT_NE(parsed, nullptr);
        std::vector<std::string> system;
        for (int i = 1; i < count; ++i) {
            const int size = WideCharToMultiByte(CP_UTF8, 0, parsed[i], -1, nullptr, 0, nullptr, nullptr);
            std::string text(size - 1, '\0');
            WideCharToMultiByte(CP_UTF8, 0, parsed[i], -1, text.data(), size, nullptr, nullptr);
            system.push_back(text);
        }
        LocalFree(parsed);
        EXPECT_EQ(system, c.Arguments) << c.Line;
    }
}
#endif
