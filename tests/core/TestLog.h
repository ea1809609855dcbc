#pragma once
// The test process's log: configured once, into a temporary program folder, for
// every test that reads what the code under test logged.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "LogMark.h"
#include "velquist/core/Services/Logging.h"

namespace velquist::testing {

// The temporary folder as the process found it at its start. A test may point
// TMPDIR at a folder of its own for a while (EngineTest does, and removes the
// folder after); the log folder, made by whichever test comes first, must not
// land there, where it would outlive that folder's removal.
inline const std::filesystem::path g_startTemporaryFolder = std::filesystem::temp_directory_path();

inline const std::filesystem::path& TestProgramFolder() {
    // Never destroyed: the exit handler below runs after the destructors of
    // statics made before it was registered, and still needs the path.
    static const std::filesystem::path* folder = [] {
        auto* path =
            new std::filesystem::path(g_startTemporaryFolder / ("velquist-core-tests-" + std::to_string(::getpid())));
        // A folder left by an earlier process with the same id must not lend
        // its log lines to this run.
        std::error_code stale;
        std::filesystem::remove_all(*path, stale);
        std::filesystem::create_directories(*path);
        logging::Configure(*path);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(TestProgramFolder(), ignored);
        });
        return path;
    }();
    return *folder;
}

inline std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// A mark at the end of the test process's log as it is now (logging configured
// first): a test that counts log lines counts from one made at its start.
inline testsupport::LogMark MarkLog() { return testsupport::LogMark(TestProgramFolder() / "logs"); }

// Every line logged so far (all day files, oldest first), without line ends.
inline std::vector<std::string> LoggedLines() {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(TestProgramFolder() / "logs", ec)) {
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<std::string> lines;
    for (const auto& file : files) {
        std::istringstream text(ReadBytes(file));
        std::string line;
        while (std::getline(text, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
    }
    return lines;
}

// The logged lines that contain the marker.
inline std::vector<std::string> LoggedLinesWith(const std::string& marker) {
    std::vector<std::string> found;
    for (auto& line : LoggedLines()) {
        if (line.find(marker) != std::string::npos) found.push_back(std::move(line));
    }
    return found;
}

} // namespace velquist::testing
