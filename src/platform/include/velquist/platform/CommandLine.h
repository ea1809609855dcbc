#pragma once
// Windows command lines: quoting an argument list into one line and splitting
// a line back the way CommandLineToArgvW does. Plain text functions (UTF-8),
// used by the Win32 process start and the Linux shell-execute stand-in.
#include <string>
#include <string_view>
#include <vector>

namespace velquist::platform {

// One argument, quoted only where needed: an empty argument becomes "", one
// with blanks or quotes is put in quotes with its quotes and the backslashes
// in front of them (or in front of the closing quote) escaped.
inline std::string QuoteCommandLineArgument(std::string_view argument) {
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos)
        return std::string(argument);

    std::string quoted;
    quoted.reserve(argument.size() + 2);
    quoted.push_back('"');
    for (std::size_t i = 0;; ++i) {
        std::size_t backslashes = 0;
        while (i < argument.size() && argument[i] == '\\') {
            ++backslashes;
            ++i;
        }
        if (i == argument.size()) {
            // They stand before the closing quote: double them.
            quoted.append(backslashes * 2, '\\');
            break;
        }
        if (argument[i] == '"') {
            quoted.append(backslashes * 2 + 1, '\\');
            quoted.push_back('"');
        } else {
            quoted.append(backslashes, '\\');
            quoted.push_back(argument[i]);
        }
    }
    quoted.push_back('"');
    return quoted;
}

// The program name as the first token: quoted when it holds blanks (a path
// cannot hold quotes, and the first token knows no escapes).
inline std::string QuoteCommandLineProgram(std::string_view program) {
    if (!program.empty() && program.find_first_of(" \t") == std::string_view::npos) return std::string(program);
    return "\"" + std::string(program) + "\"";
}

// The program name followed by every argument, separated by single blanks.
inline std::string BuildCommandLine(std::string_view program, const std::vector<std::string>& arguments) {
    std::string line = QuoteCommandLineProgram(program);
    for (const auto& argument : arguments) {
        line.push_back(' ');
        line += QuoteCommandLineArgument(argument);
    }
    return line;
}

// Splits a line of arguments (no program name in front) as CommandLineToArgvW
// splits everything after the program name: blanks and tabs outside quotes
// separate; 2n backslashes before a quote give n backslashes and the quote
// opens or closes; 2n+1 give n backslashes and a literal quote; backslashes
// elsewhere are literal; inside quotes a doubled quote gives a literal quote
// and ends the quoted part, a tripled one a literal quote.
inline std::vector<std::string> SplitCommandLineArguments(std::string_view line) {
    std::vector<std::string> arguments;
    std::size_t i = 0;
    auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (i < line.size() && isBlank(line[i])) ++i;
    if (i == line.size()) return arguments;

    std::string current;
    int quotes = 0; // quotes seen in the current run; odd means inside quotes
    std::size_t backslashes = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (isBlank(c) && quotes == 0) {
            arguments.push_back(std::move(current));
            current.clear();
            while (i < line.size() && isBlank(line[i])) ++i;
            backslashes = 0;
            if (i == line.size()) return arguments;
        } else if (c == '\\') {
            current.push_back(c);
            ++backslashes;
            ++i;
        } else if (c == '"') {
            if (backslashes % 2 == 0) {
                current.resize(current.size() - backslashes / 2);
                ++quotes;
            } else {
                current.resize(current.size() - backslashes / 2 - 1);
                current.push_back('"');
            }
            ++i;
            backslashes = 0;
            while (i < line.size() && line[i] == '"') {
                if (++quotes == 3) {
                    current.push_back('"');
                    quotes = 0;
                }
                ++i;
            }
            if (quotes == 2) quotes = 0;
        } else {
            current.push_back(c);
            backslashes = 0;
            ++i;
        }
    }
    arguments.push_back(std::move(current));
    return arguments;
}

} // namespace velquist::platform
