#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spdlog/logger.h>

#include <velquist/platform/Errors.h>

#include "velquist/core/Models/NetworkEnum.h"
#include "velquist/core/Services/LogFormat.h"
#include "velquist/core/Services/LogSink.h"
#include "velquist/core/Services/Logging.h"
#include "TestLog.h"

namespace fs = std::filesystem;
using namespace velquist::logging;
using velquist::testing::MarkLog;
using velquist::testing::ReadBytes;
using velquist::testing::TestProgramFolder;

namespace {

// A unique temporary folder, removed at the end of the test.
class TempFolder {
public:
    TempFolder() {
        static std::atomic<int> counter{0};
        _path = fs::temp_directory_path() /
                ("velquist-log-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(_path);
        fs::create_directories(_path);
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(_path, ignored);
    }
    const fs::path& Path() const { return _path; }

private:
    fs::path _path;
};

// A local wall-clock time as a time point, whatever the machine's time zone.
std::chrono::system_clock::time_point LocalTime(int year, int month, int day, int hour, int minute, int second,
                                                std::chrono::microseconds fraction = {}) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local)) + fraction;
}

std::shared_ptr<spdlog::logger> LoggerOver(std::shared_ptr<DailyFileSink> sink) {
    auto logger = std::make_shared<spdlog::logger>("test", std::move(sink));
    logger->set_level(spdlog::level::trace);
    return logger;
}

const std::regex LineForm(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{4} (Trace|Debug|Info|Warn|Error|Fatal) .*)");

// ---------------------------------------------------------------- templates

struct TemplateCase {
    const char* messageTemplate;
    std::vector<std::string> arguments;
    const char* expected;
};

void PrintTo(const TemplateCase& c, std::ostream* os) {
    *os << (*c.messageTemplate != '\0' ? c.messageTemplate : "(empty template)");
}

class MessageTemplateTable : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(MessageTemplateTable, FillsPlaceholdersInOrder) {
    const TemplateCase& c = GetParam();
    EXPECT_EQ(FormatMessageTemplate(c.messageTemplate, c.arguments), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MessageTemplateTable,
    ::testing::Values(TemplateCase{"Checking {DatabasePath} failed", {"C:\\db\\a.db"}, "Checking C:\\db\\a.db failed"},
                      // The order decides, not the name.
                      TemplateCase{"{Second} before {First}", {"1", "2"}, "1 before 2"},
                      TemplateCase{"{A} and {A}", {"x", "y"}, "x and y"},
                      TemplateCase{"{{literal}} {Value}", {"v"}, "{literal} v"}, TemplateCase{"}}{{", {}, "}{"},
                      TemplateCase{"missing {A} {B}", {"1"}, "missing 1 {B}"}, TemplateCase{"none {A}", {}, "none {A}"},
                      TemplateCase{"extra arguments", {"unused"}, "extra arguments"},
                      // An empty placeholder takes its argument like a named one.
                      TemplateCase{"empty {} braces {A}", {"1", "2"}, "empty 1 braces 2"},
                      TemplateCase{"failed: {}", {"wmi down"}, "failed: wmi down"},
                      TemplateCase{"failed: {}", {}, "failed: {}"}, TemplateCase{"unclosed {A", {"1"}, "unclosed {A"},
                      TemplateCase{"stray } and { here", {}, "stray } and { here"},
                      TemplateCase{"{outer{inner}}", {"1"}, "{outer1}"}, TemplateCase{"{A}{B}", {"{C}", "d"}, "{C}d"},
                      TemplateCase{"\xE6\x89\xBE\xE4\xB8\x8D\xE5\x88\xB0:{key}",
                                   {"win11_rtl"},
                                   "\xE6\x89\xBE\xE4\xB8\x8D\xE5\x88\xB0:win11_rtl"},
                      TemplateCase{"{Value:F2} percent", {"12.5"}, "12.5 percent"}, TemplateCase{"", {"x"}, ""}));

TEST(LogArguments, BecomeTextTheWayTheLineShowsThem) {
    EXPECT_EQ(detail::ToLogText(42), "42");
    EXPECT_EQ(detail::ToLogText(-7L), "-7");
    EXPECT_EQ(detail::ToLogText(2.5), "2.5");
    EXPECT_EQ(detail::ToLogText(true), "True");
    EXPECT_EQ(detail::ToLogText('c'), "c");
    EXPECT_EQ(detail::ToLogText(std::string("text")), "text");
    EXPECT_EQ(detail::ToLogText(std::string_view("view")), "view");
    const char* none = nullptr;
    EXPECT_EQ(detail::ToLogText(none), "(null)");
    EXPECT_EQ(detail::ToLogText(fs::path("/tmp/a b.txt")), "/tmp/a b.txt");
    EXPECT_EQ(detail::ToLogText(velquist::models::NetworkEnum::SouthEast), "2");
    EXPECT_EQ(detail::ToLogText(std::runtime_error("broken")), "broken");
}

// ---------------------------------------------------------------- exceptions

TEST(ExceptionText, NamesTheTypeAndTheMessage) {
    EXPECT_EQ(DescribeException(velquist::platform::TimeoutError("took too long")),
              "velquist::platform::TimeoutError: took too long");
    EXPECT_EQ(DescribeException(std::runtime_error("plain")), "std::runtime_error: plain");
}

TEST(ExceptionText, FollowsNestedExceptions) {
    try {
        try {
            try {
                throw velquist::platform::NativeError("access denied", 5);
            } catch (...) {
                std::throw_with_nested(std::runtime_error("saving failed"));
            }
        } catch (...) {
            std::throw_with_nested(velquist::platform::InvalidOperationError("command failed"));
        }
    } catch (const std::exception& error) {
        EXPECT_EQ(DescribeException(error),
                  "velquist::platform::InvalidOperationError: command failed ---> std::runtime_error: saving failed "
                  "---> velquist::platform::NativeError: access denied");
        return;
    }
    FAIL() << "nothing thrown";
}

TEST(ExceptionText, NestedNonStandardExceptionIsNamedUnknown) {
    try {
        try {
            throw 42;
        } catch (...) {
            std::throw_with_nested(std::logic_error("outer"));
        }
    } catch (const std::exception& error) {
        EXPECT_EQ(DescribeException(error), "std::logic_error: outer ---> unknown exception");
    }
}

// ---------------------------------------------------------------- time stamps

TEST(Timestamp, HasFourTruncatedFractionDigits) {
    const auto time = LocalTime(2024, 3, 5, 7, 8, 9, std::chrono::microseconds(123456));
    EXPECT_EQ(FormatLocalTimestamp(time), "2024-03-05 07:08:09.1234");
    EXPECT_EQ(FormatLocalDate(time), "2024-03-05");
    EXPECT_EQ(FormatLocalTimestamp(LocalTime(1999, 12, 31, 23, 59, 59, std::chrono::microseconds(999999))),
              "1999-12-31 23:59:59.9999");
    EXPECT_EQ(FormatLocalTimestamp(LocalTime(2030, 1, 1, 0, 0, 0)), "2030-01-01 00:00:00.0000");
}

// ---------------------------------------------------------------- the sink

TEST(DailyFileSink, WritesTheLineFormWithCrLfAndNoBom) {
    TempFolder folder;
    const auto time = LocalTime(2024, 6, 1, 14, 30, 5, std::chrono::microseconds(987654));
    auto logger = LoggerOver(std::make_shared<DailyFileSink>(folder.Path() / "logs", [time] { return time; }));
    logger->info("first message ");
    logger->error("second message velquist::platform::TimeoutError: late");

    const std::string bytes = ReadBytes(folder.Path() / "logs" / "2024-06-01.log");
    EXPECT_EQ(bytes, "2024-06-01 14:30:05.9876 Info first message \r\n"
                     "2024-06-01 14:30:05.9876 Error second message velquist::platform::TimeoutError: late\r\n");
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_NE(bytes.substr(0, 3), "\xEF\xBB\xBF");
}

TEST(DailyFileSink, NamesEveryLevel) {
    TempFolder folder;
    const auto time = LocalTime(2024, 6, 2, 9, 0, 0);
    auto logger = LoggerOver(std::make_shared<DailyFileSink>(folder.Path(), [time] { return time; }));
    logger->trace("a ");
    logger->debug("b ");
    logger->info("c ");
    logger->warn("d ");
    logger->error("e ");
    logger->critical("f ");
    EXPECT_EQ(ReadBytes(folder.Path() / "2024-06-02.log"),
              "2024-06-02 09:00:00.0000 Trace a \r\n2024-06-02 09:00:00.0000 Debug b \r\n"
              "2024-06-02 09:00:00.0000 Info c \r\n2024-06-02 09:00:00.0000 Warn d \r\n"
              "2024-06-02 09:00:00.0000 Error e \r\n2024-06-02 09:00:00.0000 Fatal f \r\n");
}

TEST(DailyFileSink, LinesAfterLocalMidnightGoToTheNextDaysFile) {
    TempFolder folder;
    std::vector<std::chrono::system_clock::time_point> times = {
        LocalTime(2023, 12, 31, 23, 59, 59, std::chrono::microseconds(999900)),
        LocalTime(2024, 1, 1, 0, 0, 0, std::chrono::microseconds(100)), LocalTime(2024, 1, 1, 0, 0, 1)};
    std::size_t next = 0;
    auto logger = LoggerOver(std::make_shared<DailyFileSink>(folder.Path(), [&] { return times.at(next++); }));
    logger->info("before midnight ");
    logger->info("after midnight ");
    logger->warn("a second later ");

    EXPECT_EQ(ReadBytes(folder.Path() / "2023-12-31.log"), "2023-12-31 23:59:59.9999 Info before midnight \r\n");
    EXPECT_EQ(ReadBytes(folder.Path() / "2024-01-01.log"),
              "2024-01-01 00:00:00.0001 Info after midnight \r\n2024-01-01 00:00:01.0000 Warn a second later \r\n");
}

TEST(DailyFileSink, AppendsToTheDaysExistingFile) {
    TempFolder folder;
    {
        std::ofstream existing(folder.Path() / "2024-02-29.log", std::ios::binary);
        existing << "earlier line\r\n";
    }
    const auto time = LocalTime(2024, 2, 29, 12, 0, 0);
    auto logger = LoggerOver(std::make_shared<DailyFileSink>(folder.Path(), [time] { return time; }));
    logger->info("added ");
    EXPECT_EQ(ReadBytes(folder.Path() / "2024-02-29.log"), "earlier line\r\n2024-02-29 12:00:00.0000 Info added \r\n");
}

TEST(DailyFileSink, CreatesTheMissingFolder) {
    TempFolder folder;
    const fs::path logs = folder.Path() / "program" / "logs";
    const auto time = LocalTime(2024, 7, 7, 7, 7, 7);
    auto logger = LoggerOver(std::make_shared<DailyFileSink>(logs, [time] { return time; }));
    logger->info("x ");
    EXPECT_TRUE(fs::is_regular_file(logs / "2024-07-07.log"));
}

TEST(DailyFileSink, DropsLinesWhenTheFolderCannotBeCreated) {
    TempFolder folder;
    const fs::path blocker = folder.Path() / "not-a-folder";
    std::ofstream(blocker) << "a regular file";
    auto sink = std::make_shared<DailyFileSink>(blocker / "logs");
    auto logger = LoggerOver(sink);
    std::atomic<int> errors{0};
    logger->set_error_handler([&](const std::string&) { ++errors; });

    EXPECT_NO_THROW(logger->info("lost "));
    EXPECT_NO_THROW(logger->critical("also lost "));
    EXPECT_NO_THROW(logger->flush());
    EXPECT_EQ(errors.load(), 0);
    EXPECT_EQ(ReadBytes(blocker), "a regular file");
    EXPECT_FALSE(fs::exists(blocker / "logs"));
}

TEST(DailyFileSink, DropsLinesWhenTheDayFileIsAFolder) {
    TempFolder folder;
    const auto time = LocalTime(2024, 8, 8, 8, 8, 8);
    fs::create_directories(folder.Path() / "2024-08-08.log");
    auto logger = LoggerOver(std::make_shared<DailyFileSink>(folder.Path(), [time] { return time; }));
    EXPECT_NO_THROW(logger->info("lost "));
    EXPECT_TRUE(fs::is_directory(folder.Path() / "2024-08-08.log"));
}

TEST(DailyFileSink, IgnoresSpdlogPatterns) {
    TempFolder folder;
    const auto time = LocalTime(2024, 9, 9, 9, 9, 9);
    auto logger = LoggerOver(std::make_shared<DailyFileSink>(folder.Path(), [time] { return time; }));
    logger->set_pattern("%v");
    logger->info("kept form ");
    EXPECT_EQ(ReadBytes(folder.Path() / "2024-09-09.log"), "2024-09-09 09:09:09.0000 Info kept form \r\n");
}

TEST(DailyFileSink, KeepsLinesWholeUnderConcurrentWriters) {
    TempFolder folder;
    const auto time = LocalTime(2024, 10, 10, 10, 10, 10);
    auto logger = LoggerOver(std::make_shared<DailyFileSink>(folder.Path(), [time] { return time; }));
    constexpr int Threads = 8;
    constexpr int LinesPerThread = 150;
    std::vector<std::thread> writers;
    for (int t = 0; t < Threads; ++t) {
        writers.emplace_back([&logger, t] {
            for (int i = 0; i < LinesPerThread; ++i) {
                logger->info("thread " + std::to_string(t) + " line " + std::to_string(i) + " " +
                             std::string(200, static_cast<char>('a' + t)) + " ");
            }
        });
    }
    for (auto& writer : writers) writer.join();

    const std::string bytes = ReadBytes(folder.Path() / "2024-10-10.log");
    const std::regex whole(R"(2024-10-10 10:10:10\.0000 Info thread (\d) line \d+ ([a-h])\2{199} )");
    std::size_t start = 0;
    int lines = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        const std::string line = bytes.substr(start, end - start);
        EXPECT_TRUE(std::regex_match(line, whole)) << line.substr(0, 80);
        ++lines;
        start = end + 2;
    }
    EXPECT_EQ(lines, Threads * LinesPerThread);
}

// ---------------------------------------------------------------- loggers

TEST(Logger, WritesTheTemplatedMessageAndATrailingBlank) {
    const auto mark = MarkLog();
    auto logger = GetLogger("PowerPlanService");
    logger->Info("Plan {PlanName} set for {Seconds} s marker-7f3a", "High performance", 30);

    const auto lines = mark.LinesWith("marker-7f3a");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(lines[0], LineForm)) << lines[0];
    EXPECT_THAT(lines[0], ::testing::EndsWith(" Info Plan High performance set for 30 s marker-7f3a "));
    EXPECT_THAT(lines[0], ::testing::Not(::testing::HasSubstr("PowerPlanService")));
}

TEST(Logger, AppendsTheExceptionTextAfterABlank) {
    const auto mark = MarkLog();
    auto logger = GetLogger("ColorMenuRestoreViewModel");
    try {
        try {
            throw velquist::platform::NativeError("disk I/O error", 10);
        } catch (...) {
            std::throw_with_nested(std::runtime_error("backup failed"));
        }
    } catch (const std::exception& error) {
        logger->Error(error, "Restoring {DatabasePath} failed marker-91bc", fs::path("/data/a.db"));
    }
    const auto lines = mark.LinesWith("marker-91bc");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], ::testing::EndsWith(" Error Restoring /data/a.db failed marker-91bc std::runtime_error: "
                                              "backup failed ---> velquist::platform::NativeError: disk I/O error"));
}

TEST(Logger, EveryLevelReachesTheFile) {
    const auto mark = MarkLog();
    auto logger = GetLogger("Levels");
    const velquist::platform::TimeoutError timeout("slow");
    logger->Trace("level marker-c0de");
    logger->Debug("level marker-c0de");
    logger->Info("level marker-c0de");
    logger->Warn("level marker-c0de");
    logger->Error("level marker-c0de");
    logger->Fatal(timeout, "level marker-c0de");
    const auto lines = mark.LinesWith("marker-c0de");
    ASSERT_EQ(lines.size(), 6u);
    const char* names[] = {" Trace ", " Debug ", " Info ", " Warn ", " Error ", " Fatal "};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(lines[i].substr(24, std::string(names[i]).size()), names[i]) << lines[i];
    }
    EXPECT_THAT(lines[5], ::testing::EndsWith("marker-c0de velquist::platform::TimeoutError: slow"));
}

TEST(Logger, SameNameGivesTheSameLogger) {
    auto first = GetLogger("Shared");
    auto second = GetLogger("Shared");
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(first->Name(), "Shared");
    EXPECT_NE(GetLogger("Other").get(), first.get());
}

TEST(Logger, ServesManyThreads) {
    const auto mark = MarkLog();
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([t] {
            auto logger = GetLogger("Worker" + std::to_string(t));
            for (int i = 0; i < 50; ++i) logger->Info("worker {T} item {I} marker-5eed", t, i);
        });
    }
    for (auto& thread : threads) thread.join();
    const auto lines = mark.LinesWith("marker-5eed");
    EXPECT_EQ(lines.size(), 300u);
    for (const auto& line : lines) EXPECT_TRUE(std::regex_match(line, LineForm)) << line;
}

TEST(Logger, WriteFatalAndFlushWritesOneFatalLine) {
    const auto mark = MarkLog();
    WriteFatalAndFlush("terminate called: marker-dead");
    const auto lines = mark.LinesWith("marker-dead");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], ::testing::EndsWith(" Fatal terminate called: marker-dead "));
}

TEST(Logger, NothingIsWrittenBeforeConfigure) {
    // Runs in a fresh process so that no other test has configured the log yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* inherited = std::getenv("VELQUIST_EARLY_LOG_FOLDER");
    // The child that runs the statement ends without its destructors: it
    // makes no folder of its own and writes into the parent's.
    std::optional<TempFolder> own;
    if (inherited == nullptr) own.emplace();
    const fs::path folder = inherited != nullptr ? fs::path(inherited) : own->Path();
    if (inherited == nullptr) ::setenv("VELQUIST_EARLY_LOG_FOLDER", folder.c_str(), 1);

    EXPECT_EXIT(
        {
            if (IsConfigured()) std::_Exit(3);
            GetLogger("Early")->Info("too early marker-ea51");
            WriteFatalAndFlush("too early too marker-ea51");
            Configure(folder);
            Configure(folder / "second");
            GetLogger("Early")->Info("in time marker-ea51");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    ::unsetenv("VELQUIST_EARLY_LOG_FOLDER");

    std::string all;
    for (const auto& entry : fs::directory_iterator(folder / "logs")) all += ReadBytes(entry.path());
    EXPECT_THAT(all, ::testing::HasSubstr("in time marker-ea51"));
    EXPECT_THAT(all, ::testing::Not(::testing::HasSubstr("too early")));
    EXPECT_FALSE(fs::exists(folder / "second"));
}

// The test program's log folder lies in the temporary folder the run started
// with, also when the first test to log has pointed TMPDIR at a folder of its
// own, which it removes after (the log folder would then leave an empty copy
// of that folder behind). Runs in a fresh process, where no test has made the
// log folder yet.
TEST(TestLogFolder, StaysInTheTemporaryFolderTheRunStartedWith) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const fs::path start = fs::temp_directory_path();
            bool inStart = false;
            {
                TempFolder own;
                ::setenv("TMPDIR", own.Path().c_str(), 1);
                inStart = fs::equivalent(TestProgramFolder().parent_path(), start);
                ::setenv("TMPDIR", start.c_str(), 1);
            }
            std::exit(inStart ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
