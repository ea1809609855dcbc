#include "../../src/platform/shared/CapturedStream.h"

#include <gtest/gtest.h>

#include <vector>

using velquist::platform::process_detail::CapturedStream;

namespace {

struct ChunkCase {
    std::string Name;
    std::vector<std::string> Chunks; // as the pipe hands them over
    std::vector<std::string> Lines;
};

const std::vector<ChunkCase> ChunkCases = {
    {"whole lines", {"one\ntwo\n"}, {"one", "two"}},
    {"a line split over reads", {"on", "e\ntw", "o\n"}, {"one", "two"}},
    {"crlf split between reads", {"one\r", "\ntwo\r\n"}, {"one", "two"}},
    {"lone carriage returns", {"50%\r60%\rdone\n"}, {"50%", "60%", "done"}},
    {"empty lines kept", {"\n\r\n\n"}, {"", "", ""}},
    {"last line without a line end", {"one\nlast"}, {"one", "last"}},
    {"nothing", {}, {}},
    {"carriage return then empty line", {"a\r", "\r\n"}, {"a", ""}},
};

} // namespace

TEST(CapturedStreamTest, SplitsLinesWhereverTheReadsEnd) {
    for (const auto& c : ChunkCases) {
        std::vector<std::string> lines;
        CapturedStream stream([&](std::string_view line) { lines.emplace_back(line); });
        std::string all;
        for (const auto& chunk : c.Chunks) {
            stream.Append(chunk.data(), chunk.size());
            all += chunk;
        }
        stream.Finish();
        EXPECT_EQ(lines, c.Lines) << c.Name;
        EXPECT_EQ(stream.Text(), all) << c.Name;
    }
}

TEST(CapturedStreamTest, WaitingEndsOnlyWhenTheStreamFinishes) {
    CapturedStream stream(nullptr);
    stream.Append("abc", 3);
    EXPECT_FALSE(stream.WaitFinished(std::chrono::steady_clock::now() + std::chrono::milliseconds(20)));
    stream.Finish();
    EXPECT_TRUE(stream.WaitFinished(std::chrono::steady_clock::now()));
    EXPECT_EQ(stream.Text(), "abc");
}
