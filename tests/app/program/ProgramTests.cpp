// The executable itself, started as real processes from a copy in a temporary
// program folder, so its log files land there.
#include <csignal>
#include <filesystem>
#include <functional>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <cerrno>
#include <set>

#include <signal.h>
#include <sys/stat.h>

#include "XClient.h"

namespace fs = std::filesystem;
using velquist::testsupport::XClient;

namespace {

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int CountOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// True once the process with that id has ended (a zombie counts as ended).
bool WaitUntilGone(long pid, int milliseconds) {
    QDeadlineTimer deadline(milliseconds);
    for (;;) {
        const std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
        const auto close = stat.rfind(')');
        if (stat.empty() || (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z')) {
            return true;
        }
        if (deadline.hasExpired()) return false;
        QTest::qWait(20);
    }
}

// An X server of the test's own, so the program's window can be closed as a
// user closes it.
class XServer {
public:
    XServer() {
        _process.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
        if (!_process.waitForStarted(10000)) return;
        QDeadlineTimer deadline(20000);
        while (!_process.canReadLine() && !deadline.hasExpired() && _process.state() == QProcess::Running) {
            _process.waitForReadyRead(100);
        }
        const QByteArray number = _process.readLine().trimmed();
        if (!number.isEmpty()) _display = ":" + number.toStdString();
    }
    ~XServer() {
        _process.terminate();
        if (!_process.waitForFinished(5000)) {
            _process.kill();
            _process.waitForFinished(5000);
        }
    }
    // Empty when the server did not start.
    const std::string& Display() const { return _display; }

private:
    QProcess _process;
    std::string _display;
};

class ProgramTest : public testing::Test {
protected:
    void SetUp() override {
        _folder = fs::temp_directory_path() / ("velquist-program-" + std::to_string(::getpid()));
        fs::remove_all(_folder);
        fs::create_directories(_folder / "home");
        const fs::path built(VELQUIST_EXE);
        fs::copy_file(built, _folder / "Velquist");
        fs::copy_file(built.parent_path() / "deployment.json", _folder / "deployment.json");

        _environment = QProcessEnvironment::systemEnvironment();
        _environment.insert("QT_QPA_PLATFORM", "offscreen");
        _environment.insert("HOME", QString::fromStdString((_folder / "home").string()));
        _environment.insert("XDG_CONFIG_HOME", QString::fromStdString((_folder / "home" / ".config").string()));
        _environment.insert("VELQUIST_STANDIN_DIR", QString::fromStdString((_folder / "standin").string()));
        // The single-instance lock file goes into this test's folder, so no other
        // run of the program on this machine meets it.
        fs::create_directories(_folder / "locks");
        _environment.insert("VELQUIST_LOCK_DIR", QString::fromStdString((_folder / "locks").string()));
        // Its temporary folder and Qt's runtime folder (private, as Qt wants
        // it) are this test's too: without XDG_RUNTIME_DIR Qt would make
        // <temp>/runtime-<user> and leave it there.
        fs::create_directories(_folder / "tmp");
        fs::create_directories(_folder / "runtime");
        fs::permissions(_folder / "runtime", fs::perms::owner_all);
        _environment.insert("TMPDIR", QString::fromStdString((_folder / "tmp").string()));
        _environment.insert("XDG_RUNTIME_DIR", QString::fromStdString((_folder / "runtime").string()));
    }

    fs::path LockFile() const {
        return _folder / "locks" / "Global_Velquist__A1F2C7C4-3B7E-4F6C-9B56-1C5D0B4B2D1A_.lock";
    }

    void TearDown() override {
        for (QProcess* process : {&_first, &_third}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
        // The program's runs left nothing in their temporary folder.
        std::string left;
        for (const auto& entry : fs::recursive_directory_iterator(_folder / "tmp"))
            left += entry.path().string() + "\n";
        EXPECT_EQ(left, "");
        fs::remove_all(_folder);
    }

    void Start(QProcess& process) {
        process.setProcessEnvironment(_environment);
        process.setWorkingDirectory(QString::fromStdString(_folder.string()));
        process.start(QString::fromStdString((_folder / "Velquist").string()), {});
        ASSERT_TRUE(process.waitForStarted(10000));
    }

    // The one day's log file, once it holds `starts` whole start lines.
    fs::path WaitForStarts(QProcess& process, int starts) {
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            if (fs::exists(_folder / "logs")) {
                for (const auto& entry : fs::directory_iterator(_folder / "logs")) {
                    if (CountOf(ReadAll(entry.path()), "Velquist 1.4.17.0 starting \r\n") >= starts) {
                        return entry.path();
                    }
                }
            }
            if (process.state() == QProcess::NotRunning) {
                ADD_FAILURE() << "the program ended early: " << process.readAllStandardError().toStdString();
                return {};
            }
            QTest::qWait(50);
        }
        ADD_FAILURE() << "no start line in the log";
        return {};
    }

    fs::path _folder;
    QProcessEnvironment _environment;
    QProcess _first;
    QProcess _third;
};

TEST_F(ProgramTest, SecondInstanceEndsAtOnceWithCodeZeroAndNoLogLine) {
    Start(_first);
    const fs::path log = WaitForStarts(_first, 1);
    ASSERT_FALSE(log.empty());
    EXPECT_TRUE(std::regex_match(log.filename().string(), std::regex(R"(\d{4}-\d{2}-\d{2}\.log)"))) << log.filename();
    const std::string before = ReadAll(log);

    QProcess second;
    QElapsedTimer clock;
    clock.start();
    Start(second);
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardError().isEmpty());

    // The first instance runs on; the log got nothing from the second.
    EXPECT_EQ(_first.state(), QProcess::Running);
    EXPECT_EQ(ReadAll(log), before);
    int logFiles = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(_folder / "logs")) {
        ++logFiles;
    }
    EXPECT_EQ(logFiles, 1);
}

// Closing the window while the inventory waits for a slow lshw: the lshw of
// that instance is ended, and a new start a second later shows its window
// instead of meeting the single-instance lock of the closing one.
TEST_F(ProgramTest, ANewStartSoonAfterClosingDuringTheInventoryShowsItsWindow) {
    XServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    XClient x(server.Display());

    // An lshw that notes its process id and, while "slow" exists, takes two minutes.
    const fs::path tools = _folder / "tools";
    fs::create_directories(tools);
    const fs::path started = _folder / "lshw-started";
    const fs::path slow = _folder / "slow";
    std::ofstream(slow) << "";
    {
        std::ofstream script(tools / "lshw");
        script << "#!/bin/sh\necho $$ >> '" << started.string() << "'\n"
               << "if [ -e '" << slow.string() << "' ]; then exec sleep 120; fi\n";
    }
    fs::permissions(tools / "lshw", fs::perms::owner_all);
    _environment.insert("PATH", QString::fromStdString(tools.string()) + ":" + _environment.value("PATH"));
    _environment.insert("QT_QPA_PLATFORM", "xcb");
    _environment.insert("DISPLAY", QString::fromStdString(server.Display()));

    auto shownWindow = [&](QProcess& process) -> unsigned long {
        QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired() && process.state() == QProcess::Running) {
            const auto windows = x.ShownWindowsOf(static_cast<long>(process.processId()));
            if (!windows.empty()) return windows.front();
            QTest::qWait(50);
        }
        return 0;
    };

    Start(_first);
    const fs::path log = WaitForStarts(_first, 1);
    ASSERT_FALSE(log.empty());
    const unsigned long window = shownWindow(_first);
    ASSERT_NE(window, 0ul) << _first.readAllStandardError().toStdString();
    QDeadlineTimer lshwDeadline(60000);
    // Each lshw notes its id as one line: wait for a whole one.
    std::string noted;
    auto whole = [&] {
        noted = ReadAll(started);
        return !noted.empty() && noted.back() == '\n';
    };
    bool seen = whole();
    while (!seen && !lshwDeadline.hasExpired()) {
        QTest::qWait(50);
        seen = whole();
    }
    ASSERT_TRUE(seen) << "the inventory never ran lshw";
    std::set<long> firstTools;
    {
        std::istringstream ids(noted);
        for (long id = 0; ids >> id;) firstTools.insert(id);
    }

    x.RequestClose(window);
    QDeadlineTimer exitDeadline(30000);
    while (CountOf(ReadAll(log), "Velquist exiting") < 1 && !exitDeadline.hasExpired()) QTest::qWait(20);
    ASSERT_EQ(CountOf(ReadAll(log), "Velquist exiting"), 1) << "the window did not close";
    fs::remove(slow);
    QTest::qWait(1000);

    Start(_third);
    EXPECT_NE(shownWindow(_third), 0ul) << "exit code " << _third.exitCode() << ": "
                                        << _third.readAllStandardError().toStdString();
    EXPECT_EQ(_third.state(), QProcess::Running);
    EXPECT_EQ(CountOf(ReadAll(log), "Velquist 1.4.17.0 starting"), 2);

    // (waitForFinished is false for a process that has already ended.)
    ASSERT_TRUE(_first.state() == QProcess::NotRunning || _first.waitForFinished(30000));
    EXPECT_EQ(_first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(_first.exitCode(), 0);
    for (const long id : firstTools) EXPECT_TRUE(WaitUntilGone(id, 10000)) << "lshw " << id << " outlived its program";

    // The second instance closes the same way.
    if (const unsigned long second = shownWindow(_third)) x.RequestClose(second);
    EXPECT_TRUE(_third.state() == QProcess::NotRunning || _third.waitForFinished(30000));
    EXPECT_EQ(_third.exitCode(), 0);
}

TEST_F(ProgramTest, AfterTheFirstInstanceDiedTheNextOneRunsAndLogs) {
    Start(_first);
    ASSERT_FALSE(WaitForStarts(_first, 1).empty());
    _first.kill(); // an abnormal end
    ASSERT_TRUE(_first.waitForFinished(10000));

    Start(_third);
    const fs::path log = WaitForStarts(_third, 2);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(_third.state(), QProcess::Running);

    // The log line's form: time with four fraction digits, level, message, a
    // blank, CR LF.
    const std::string text = ReadAll(log);
    EXPECT_TRUE(std::regex_search(
        text, std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{4} Info Velquist 1\.4\.17\.0 starting \r\n)")))
        << text;
    // Qt's own output never reaches the file.
    EXPECT_EQ(text.find("QStandardPaths"), std::string::npos);
    EXPECT_EQ(text.find("qml"), std::string::npos);
}

// Whatever someone put at the lock path, the start ends as a second instance
// does, with one line on standard error that says why, and the next start after
// it was removed runs.
TEST_F(ProgramTest, UnusableLockPathEndsTheStartWithOneLineAndCodeZero) {
    const fs::path target = _folder / "target";
    std::ofstream(target) << "keep";
    struct Case {
        const char* What;
        std::function<void()> Plant;
        const char* Reason;
    };
    const Case cases[] = {
        {"folder", [&] { fs::create_directory(LockFile()); }, "it is a folder"},
        {"link", [&] { fs::create_symlink(target, LockFile()); }, "it is a symbolic link"},
        {"named pipe", [&] { ASSERT_EQ(::mkfifo(LockFile().c_str(), 0666), 0); }, "it is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        c.Plant();
        QProcess start;
        Start(start);
        ASSERT_TRUE(start.waitForFinished(15000));
        EXPECT_EQ(start.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(start.exitCode(), 0);
        const std::string error = start.readAllStandardError().toStdString();
        EXPECT_EQ(CountOf(error, "\n"), 1) << error;
        EXPECT_NE(error.find(LockFile().string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.Reason), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(_folder / "logs"));
        EXPECT_EQ(ReadAll(target), "keep");
        fs::remove(LockFile());
    }

    // A plain file that nobody holds is a usable lock file.
    std::ofstream(LockFile()) << "left behind";
    Start(_first);
    ASSERT_FALSE(WaitForStarts(_first, 1).empty());
    EXPECT_EQ(_first.state(), QProcess::Running);
}

} // namespace
