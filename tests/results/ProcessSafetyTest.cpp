// What only a whole process shows: concurrent runs on one file, a closed pipe on standard
// output, a file-size limit, termination signals in the middle of a write, and a rebuild of
// the program file during a run. The child is the probe program, which sets up its signals as
// the window's main does.
#include "results/FileReplace.h"
#include "results/TextLines.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using ProcessSafety = TemporaryFolder;

// Serves both as the command to start and as the file to copy, so it must be a path to the
// executable file.
const std::string Probe = RESULTS_PROBE;

TEST_F(ProcessSafety, ASecondRunWaitsForTheLockThenAppendsToTheFirstRunsFile) {
    const std::string file = Path("v.txt");
    Write(file, "old block\r\n");
    // The child starts first but blocks on its input. Without open input its getline would meet
    // the end of input at once, and the append could begin before the lock below is taken.
    TProgramRun second({Probe, "wait-append", file, "second"}, {.InputOpen = true});
    ASSERT_EQ(second.ReadLine(), "ready");
    {
        // The first run holds the lock from reading the old blocks to its rename.
        TReplaceLock first(file);
        second.Write("go\n");
        // Time for the child to reach the lock. A child slower than this makes the two checks
        // below pass without proving anything, but never fail.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_EQ(Read(file), "old block\r\n") << "the second run wrote while the lock was held";
        EXPECT_FALSE(second.Wait(0ms)) << "the second run ended without the lock";
        SaveLinesToFile(file, {"old block", "header first", "first", ""});
    }
    const TRunResult& r = second.Finish();
    EXPECT_TRUE(r.ExitedWith(0)) << r.Ending() << r.Err;
    // The first run's block is in the result only if the second run read the file after it got the
    // lock. Had it read earlier, its own save would have dropped that block.
    EXPECT_EQ(LoadLinesFromFile(file), (TTextLines{"old block", "header first", "first", "",
                                                   "header second", "second", ""}));
    EXPECT_EQ(Names(), std::vector<std::string>{"v.txt"});
}

// An append reads the old blocks and replaces the file, so a block written by the other process
// between those two steps would be lost if the lock did not span both.
TEST_F(ProcessSafety, TwoRunsAppendingTogetherKeepEveryBlock) {
    const std::string file = Path("v.txt");
    constexpr int Blocks = 150;
    TProgramRun a({Probe, "append", file, "A", std::to_string(Blocks)}, {.Limit = 120s});
    TProgramRun b({Probe, "append", file, "B", std::to_string(Blocks)}, {.Limit = 120s});
    const TRunResult& endA = a.Finish();
    const TRunResult& endB = b.Finish();
    EXPECT_TRUE(endA.ExitedWith(0)) << endA.Ending() << endA.Err;
    EXPECT_TRUE(endB.ExitedWith(0)) << endB.Ending() << endB.Err;
    const TTextLines lines = LoadLinesFromFile(file);
    // A block is a header, one text line and an empty line: 2 runs * 150 blocks * 3 lines = 900.
    EXPECT_EQ(lines.size(), 2u * Blocks * 3);
    for (const char* run : {"A", "B"})
        for (int i = 0; i < Blocks; ++i) {
            const std::string line = std::string(run) + " " + std::to_string(i);
            EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line;
        }
    EXPECT_EQ(Names(), std::vector<std::string>{"v.txt"});
}

TEST_F(ProcessSafety, AClosedPipeOnStandardOutputEndsTheEchoNotTheRun) {
    // More echo than a pipe holds, so the reader is gone before the echo ends.
    constexpr int Lines = 20000;
    TProgramRun run({Probe, "echo", Path("v.txt"), std::to_string(Lines)});
    EXPECT_EQ(run.ReadLine(), "line 0");
    // The line read above proves that the echo has begun. From here the child's writes to the pipe
    // fail, and it must still go on to append its block.
    run.CloseOutput();
    const TRunResult& r = run.Finish();
    EXPECT_TRUE(r.ExitedWith(0)) << r.Ending() << r.Err;
    const TTextLines lines = LoadLinesFromFile(Path("v.txt"));
    ASSERT_EQ(lines.size(), Lines + 2u);
    EXPECT_EQ(lines.front(), "header echo");
    EXPECT_EQ(lines[Lines], "line " + std::to_string(Lines - 1));
    EXPECT_EQ(lines.back(), "");
}

TEST_F(ProcessSafety, AFileSizeLimitFailsTheSaveWithAMessageAndLeavesTheOldFile) {
    const std::string file = Path("v.txt");
    const std::string old(5000, 'o');
    Write(file, old);
    // The save needs 20000 * 99 = 1980000 bytes, far over the limit of 100000. By default SIGXFSZ
    // would kill the child at that point; exit code 1 with a message shows that the write returned
    // an error instead.
    const TRunResult r = RunProgram({Probe, "save", file, "20000"}, {.FileSizeLimit = 100000});
    EXPECT_TRUE(r.ExitedWith(1)) << r.Ending();
    EXPECT_NE(r.Err.find("Cannot write file \"" + file + "\". File too large"), std::string::npos)
        << r.Err;
    EXPECT_EQ(Read(file), old);
    EXPECT_EQ(Names(), std::vector<std::string>{"v.txt"}) << "the temporary must be removed";
}

class SignalDuringAWrite : public ProcessSafety, public testing::WithParamInterface<int> {};

TEST_P(SignalDuringAWrite, RemovesTheTemporaryAndEndsByTheSignal) {
    const std::string file = Path("v.txt");
    Write(file, "old\r\n");
    TProgramRun run({Probe, "save-paused", file, "20000"});
    const std::string writing = run.ReadLine();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The prefix has 8 characters, and the rest of the line is the path.
    ASSERT_EQ(writing.rfind("writing ", 0), 0u) << writing << run.Output().Err;
    const std::string temporary = writing.substr(8);
    ASSERT_TRUE(fs::exists(temporary)) << temporary;
    // The signal has to arrive while a partly written temporary exists; otherwise the checks after
    // it would hold without any cleanup.
    ASSERT_GT(fs::file_size(temporary), 0u);
    run.Signal(GetParam());
    const TRunResult& r = run.Finish();
    EXPECT_TRUE(r.EndedBySignal(GetParam())) << r.Ending();
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_EQ(Read(file), "old\r\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"v.txt"});
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringAWrite, testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const testing::TestParamInfo<int>& Info) {
                             // Gives test names such as TERM. The function returns null for an
                             // unknown number, from which no string may be built, so the list
                             // above must hold real signals.
                             return std::string(sigabbrev_np(Info.param));
                         });

TEST_F(ProcessSafety, TheProgramNameSurvivesARebuildOfTheProgramFile) {
    const std::string copy = Path("meridian_copy");
    fs::copy_file(Probe, copy);
    fs::permissions(copy, fs::perms::owner_all);
    TProgramRun run({copy, "name"}, {.InputOpen = true});
    ASSERT_EQ(run.ReadLine(), "ready") << run.Output().Err;
    // A rebuild writes a new file and moves it over the running program's.
    fs::copy_file(Probe, copy + ".new");
    // The rename changes only the folder entry; the process keeps running from the old file, which
    // has lost its name. Linux then shows the path in /proc/self/exe with " (deleted)" at its end,
    // and the expected name is free of that.
    fs::rename(copy + ".new", copy);
    run.Write("go\n");
    EXPECT_EQ(run.ReadLine(), "meridian_copy");
    const TRunResult& r = run.Finish();
    EXPECT_TRUE(r.ExitedWith(0)) << r.Ending();
}

} // namespace
