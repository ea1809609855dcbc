#pragma once
// A place in a test program's log: what was logged after it. A test that counts
// log lines counts them from a mark made at its start, so it sees only what it
// caused itself, whatever the tests before it (or its own earlier run, under
// --gtest_repeat) logged.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace velquist::testsupport {

class LogMark {
public:
    // Marks the end of every day file in logsFolder as it is now.
    explicit LogMark(std::filesystem::path logsFolder) : _folder(std::move(logsFolder)) {
        for (const auto& file : DayFiles()) {
            std::error_code ec;
            const std::uintmax_t size = std::filesystem::file_size(file, ec);
            if (!ec) _sizes[file] = size;
        }
    }

    // Everything written after the mark, the day files in the order of their dates.
    std::string Text() const {
        std::string text;
        for (const auto& file : DayFiles()) {
            std::ifstream in(file, std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            std::string content = bytes.str();
            const auto marked = _sizes.find(file);
            // A file that shrank since was not appended to: all of it is new.
            if (marked != _sizes.end() && marked->second <= content.size()) content.erase(0, marked->second);
            text += content;
        }
        return text;
    }

    // The lines written after the mark, without their line ends.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::istringstream text(Text());
        for (std::string line; std::getline(text, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }

    // Those of them that hold part.
    std::vector<std::string> LinesWith(const std::string& part) const {
        std::vector<std::string> found;
        for (auto& line : Lines()) {
            if (line.find(part) != std::string::npos) found.push_back(std::move(line));
        }
        return found;
    }

    // How many Error lines written after the mark hold part.
    std::size_t ErrorLines(const std::string& part) const {
        std::size_t count = 0;
        for (const auto& line : LinesWith(part)) {
            if (line.find(" Error ") != std::string::npos) ++count;
        }
        return count;
    }

private:
    // The day files ("<yyyy-mm-dd>.log"), oldest first.
    std::vector<std::filesystem::path> DayFiles() const {
        std::vector<std::filesystem::path> files;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(_folder, ec)) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        return files;
    }

    std::filesystem::path _folder;
    std::map<std::filesystem::path, std::uintmax_t> _sizes;
};

} // namespace velquist::testsupport
