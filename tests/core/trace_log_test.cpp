#include "core/trace_log.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <thread>
#include <vector>

using namespace vexlo;
using vexlo::test::ReadFileBytes;
using vexlo::test::TempDir;
using vexlo::test::WriteFileBytes;

namespace {

// The CR LF lines of a trace.log; fails the test on a line without CR LF.
std::vector<std::string> TraceLines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    for (size_t eol; (eol = text.find("\r\n", pos)) != std::string::npos; pos = eol + 2)
        lines.push_back(text.substr(pos, eol - pos));
    EXPECT_EQ(pos, text.size()) << "unterminated tail";
    return lines;
}

std::string NumberedLines(int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    return text;
}

class TraceLogTest : public ::testing::Test {
protected:
    ~TraceLogTest() override { CloseTraceLog(); }
    std::string LogPath() const { return m_dir / "trace.log"; }
    TempDir m_dir;
};

} // namespace

TEST_F(TraceLogTest, KeepsFewerThanTheLimitBeforeEachAppend)
{
    struct Case {
        int before; // lines in the file; -1: no file
        size_t after;
        const char *first;
    } cases[] = {
        {-1, 1, "new"},
        {0, 1, "new"},
        {1, 2, "line 1"},
        {299, 300, "line 1"},
        {300, 300, "line 2"},
        {400, 300, "line 102"},
    };
    InitTraceLog(300, m_dir / "");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.before);
        std::filesystem::remove(LogPath());
        if (c.before >= 0)
            WriteFileBytes(LogPath(), NumberedLines(c.before));
        EXPECT_TRUE(AppendTraceLog("new"));
        const std::vector<std::string> lines = TraceLines(ReadFileBytes(LogPath()));
        ASSERT_EQ(lines.size(), c.after);
        EXPECT_EQ(lines.front(), c.first);
        EXPECT_EQ(lines.back(), "new");
    }
}

TEST_F(TraceLogTest, FirstAppendCreatesTheFileWithThatLine)
{
    InitTraceLog(300, m_dir / "");
    EXPECT_TRUE(AppendTraceLog("login success"));
    EXPECT_EQ(ReadFileBytes(LogPath()), "login success\r\n");
    EXPECT_TRUE(AppendTraceLog("Command failed"));
    EXPECT_EQ(ReadFileBytes(LogPath()), "login success\r\nCommand failed\r\n");
}

TEST_F(TraceLogTest, LinesWrittenElsewhereAreKeptAsTheyAre)
{
    InitTraceLog(3, m_dir / "");
    WriteFileBytes(LogPath(), "a\nb\r\nc");
    EXPECT_TRUE(AppendTraceLog("new")); // "c" counts as a line and is ended
    EXPECT_EQ(ReadFileBytes(LogPath()), "b\r\nc\r\nnew\r\n");
}

TEST_F(TraceLogTest, WritesNothingBeforeInitAndAfterClose)
{
    CloseTraceLog();
    EXPECT_FALSE(AppendTraceLog("x"));
    InitTraceLog(300, m_dir / "");
    CloseTraceLog();
    EXPECT_FALSE(AppendTraceLog("x"));
    EXPECT_FALSE(std::filesystem::exists(LogPath()));
}

TEST_F(TraceLogTest, UnwritableLogIsSkipped)
{
    InitTraceLog(300, m_dir / "missing/");
    EXPECT_FALSE(AppendTraceLog("x"));
}

TEST_F(TraceLogTest, ConcurrentAppendsLoseAndTearNothing)
{
    constexpr int kThreads = 3, kAppends = 200, kLimit = 300;
    InitTraceLog(kLimit, m_dir / "");
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([t] {
                for (int i = 0; i < kAppends; ++i)
                    AppendTraceLog("thread " + std::to_string(t) + " line " + std::to_string(i));
            });
    }
    const std::vector<std::string> lines = TraceLines(ReadFileBytes(LogPath()));
    ASSERT_EQ(lines.size(), size_t(kLimit));
    // The file holds the last appends: for every thread an unbroken run of its
    // lines ending with its last one, and the very last line is some thread's last.
    std::map<int, std::vector<int>> byThread;
    for (const std::string &line : lines) {
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d", &t, &i), 2) << line;
        ASSERT_EQ(line, "thread " + std::to_string(t) + " line " + std::to_string(i));
        byThread[t].push_back(i);
    }
    for (const auto &[t, indices] : byThread) {
        SCOPED_TRACE(t);
        for (size_t k = 0; k < indices.size(); ++k)
            EXPECT_EQ(indices[k], kAppends - int(indices.size()) + int(k));
    }
    EXPECT_NE(lines.back().find(" line " + std::to_string(kAppends - 1)), std::string::npos);
}

// DebugTrace.log is emptied by every start and stays empty; our diagnostic
// lines go to standard error, whether the file is open or not.
TEST(DebugTrace, EveryOpenEmptiesTheFileAndDiagnosticsGoToStandardError)
{
    TempDir dir;
    const std::string path = dir / "DebugTrace.log";
    WriteFileBytes(path, "from the last run\r\n");
    ::testing::internal::CaptureStderr();
    {
        CDebugTrace trace;
        ASSERT_TRUE(trace.Open(dir / ""));
        EXPECT_EQ(trace.Path(), path);
        EXPECT_EQ(ReadFileBytes(path), "");
        EXPECT_TRUE(trace.Open(dir / "")); // already open: kept
        DebugTraceLine("thread X not stopped within 1000 ms");
        EXPECT_EQ(ReadFileBytes(path), "");
    }
    DebugTraceLine("after close");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "vexlo: thread X not stopped within 1000 ms\nvexlo: after close\n");
    EXPECT_EQ(ReadFileBytes(path), "");

    CDebugTrace again;
    EXPECT_FALSE(again.Open(dir / "missing/")); // a missing folder: no file
}

// TraceOut takes the routines' messages and writes them nowhere: not to the
// standard streams, not to DebugTrace.log, not to trace.log, with both open.
TEST(DebugTrace, TraceOutAcceptsAnyArgumentsAndWritesNothing)
{
    TempDir dir;
    CDebugTrace trace;
    ASSERT_TRUE(trace.Open(dir / ""));
    InitTraceLog(300, dir / "");
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    TraceOut("CVexloApp::InitInstance: %d %s", 5, "text");
    TraceOut("CVexloApp::ExitInstance");
    TraceOut("%s %p %f", std::string("not a C string"), nullptr, 1.5);
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    CloseTraceLog();
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    EXPECT_EQ(ReadFileBytes(dir / "DebugTrace.log"), "");
    EXPECT_FALSE(std::filesystem::exists(dir / "trace.log"));
}
