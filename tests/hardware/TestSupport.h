#pragma once
// Shared pieces of the hardware tests: fixture paths, temporary folders and a
// command runner that answers with recorded outputs.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "velquist/hardware/ICommandRunner.h"
#include "velquist/hardware/SystemSources.h"
#include "velquist/hardware/TextUtil.h"

namespace velquist::hardware::testing {

inline std::filesystem::path Fixture(const std::string& relative) {
    return std::filesystem::path(VELQUIST_HARDWARE_FIXTURES) / relative;
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("missing fixture " + path.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << content;
}

// A folder under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir() {
        std::random_device rd;
        _path = std::filesystem::temp_directory_path() /
                ("velquist-hw-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(_path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(_path, ec);
    }
    const std::filesystem::path& Path() const { return _path; }
    std::filesystem::path operator/(const std::string& relative) const {
        return _path / std::filesystem::path(relative).relative_path();
    }
    void Write(const std::string& relative, const std::string& content) const { WriteFile(*this / relative, content); }

private:
    std::filesystem::path _path;
};

// Answers each command line with a recorded output; a command it does not
// know behaves like a program that is not installed.
class RecordedCommandRunner : public ICommandRunner {
public:
    void Add(const std::string& commandLine, std::string output) { _outputs[commandLine] = std::move(output); }
    void AddFile(const std::string& commandLine, const std::filesystem::path& path) {
        Add(commandLine, ReadFile(path));
    }

    std::string Run(const std::string& fileName, const std::vector<std::string>& arguments) override {
        return Lookup(fileName, arguments);
    }

    bool RunWithLineHandlers(const std::string& fileName, const std::vector<std::string>& arguments,
                             const LineHandler& output, const LineHandler& error, std::chrono::milliseconds) override {
        std::string text = Lookup(fileName, arguments);
        // The platform hands lines over without their line ends, the last one
        // even without a final line break.
        for (auto& line : text::SplitFileLines(text)) output(line);
        error("stderr noise");
        return true;
    }

    const std::vector<std::string>& Calls() const { return _calls; }

private:
    std::string Lookup(const std::string& fileName, const std::vector<std::string>& arguments) {
        std::string line = fileName;
        for (const auto& a : arguments) line += " " + a;
        _calls.push_back(line);
        auto it = _outputs.find(line);
        if (it == _outputs.end()) throw std::runtime_error("No such file or directory: " + fileName);
        return it->second;
    }

    std::map<std::string, std::string> _outputs;
    std::vector<std::string> _calls;
};

// Sources for a back end over a fixture root and recorded commands; the waits
// between two samples return at once and are counted.
struct FakeSources {
    std::shared_ptr<RecordedCommandRunner> Runner = std::make_shared<RecordedCommandRunner>();
    std::shared_ptr<std::vector<std::chrono::milliseconds>> Sleeps =
        std::make_shared<std::vector<std::chrono::milliseconds>>();

    SystemSources Make(const std::filesystem::path& root) const {
        SystemSources s;
        s.CommandRunner = Runner;
        s.Root = root;
        s.Drives = [] { return std::vector<platform::DriveInfo>{}; };
        s.NetworkInterfaces = [] { return std::vector<platform::NetworkInterfaceInfo>{}; };
        auto sleeps = Sleeps;
        s.Sleep = [sleeps](std::chrono::milliseconds d) { sleeps->push_back(d); };
        return s;
    }
};

} // namespace velquist::hardware::testing
