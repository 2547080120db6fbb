// What only a whole process shows: concurrent runs on one file, a closed pipe on standard
// output, a file-size limit, termination signals in the middle of a write, and a rebuild of
// the program file during a run. The child is the probe program, which sets up its signals as
// the window's main does.
#include "ChildProcess.h"
#include "FileReplace.h"
#include "TemporaryFolder.h"
#include "TextLines.h"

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

using ProcessSafety = TemporaryFolder;

const std::string Probe = RESULTS_PROBE;

TEST_F(ProcessSafety, ASecondRunWaitsForTheLockThenAppendsToTheFirstRunsFile) {
    const std::string file = Path("v.txt");
    Write(file, "old block\r\n");
    TChildProcess second({Probe, "wait-append", file, "second"});
    ASSERT_EQ(second.ReadLine(), "ready");
    {
        // The first run holds the lock from reading the old blocks to its rename.
        TReplaceLock first(file);
        second.WriteLine("go");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_EQ(Read(file), "old block\r\n") << "the second run wrote while the lock was held";
        EXPECT_FALSE(second.Wait(0)) << "the second run ended without the lock";
        SaveLinesToFile(file, {"old block", "header first", "first", ""});
    }
    ASSERT_TRUE(second.Wait()) << second.Ending();
    EXPECT_TRUE(second.ExitedWith(0)) << second.Ending() << second.Errors();
    EXPECT_EQ(LoadLinesFromFile(file), (TTextLines{"old block", "header first", "first", "",
                                                   "header second", "second", ""}));
    EXPECT_EQ(Names(), std::vector<std::string>{"v.txt"});
}

TEST_F(ProcessSafety, TwoRunsAppendingTogetherKeepEveryBlock) {
    const std::string file = Path("v.txt");
    constexpr int Blocks = 150;
    TChildProcess a({Probe, "append", file, "A", std::to_string(Blocks)});
    TChildProcess b({Probe, "append", file, "B", std::to_string(Blocks)});
    ASSERT_TRUE(a.Wait(120)) << a.Ending();
    ASSERT_TRUE(b.Wait(120)) << b.Ending();
    EXPECT_TRUE(a.ExitedWith(0)) << a.Errors();
    EXPECT_TRUE(b.ExitedWith(0)) << b.Errors();
    const TTextLines lines = LoadLinesFromFile(file);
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
    TChildProcess run({Probe, "echo", Path("v.txt"), std::to_string(Lines)});
    EXPECT_EQ(run.ReadLine(), "line 0");
    run.CloseOutput();
    ASSERT_TRUE(run.Wait()) << run.Ending();
    EXPECT_TRUE(run.ExitedWith(0)) << run.Ending() << run.Errors();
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
    TChildProcess run({Probe, "save", file, "20000"}, "", 100000);
    ASSERT_TRUE(run.Wait()) << run.Ending();
    EXPECT_TRUE(run.ExitedWith(1)) << run.Ending();
    EXPECT_NE(run.Errors().find("Cannot write file \"" + file + "\". File too large"),
              std::string::npos)
        << run.Errors();
    EXPECT_EQ(Read(file), old);
    EXPECT_EQ(Names(), std::vector<std::string>{"v.txt"}) << "the temporary must be removed";
}

class SignalDuringAWrite : public ProcessSafety, public testing::WithParamInterface<int> {};

TEST_P(SignalDuringAWrite, RemovesTheTemporaryAndEndsByTheSignal) {
    const std::string file = Path("v.txt");
    Write(file, "old\r\n");
    TChildProcess run({Probe, "save-paused", file, "20000"});
    const std::string writing = run.ReadLine();
    ASSERT_EQ(writing.rfind("writing ", 0), 0u) << writing << run.Errors();
    const std::string temporary = writing.substr(8);
    ASSERT_TRUE(fs::exists(temporary)) << temporary;
    ASSERT_GT(fs::file_size(temporary), 0u);
    ::kill(run.Pid(), GetParam());
    ASSERT_TRUE(run.Wait()) << run.Ending();
    EXPECT_TRUE(run.EndedBySignal(GetParam())) << run.Ending();
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_EQ(Read(file), "old\r\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"v.txt"});
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringAWrite, testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const testing::TestParamInfo<int>& Info) {
                             return std::string(sigabbrev_np(Info.param));
                         });

TEST_F(ProcessSafety, TheProgramNameSurvivesARebuildOfTheProgramFile) {
    const std::string copy = Path("meridian_copy");
    fs::copy_file(Probe, copy);
    fs::permissions(copy, fs::perms::owner_all);
    TChildProcess run({copy, "name"});
    ASSERT_EQ(run.ReadLine(), "ready") << run.Errors();
    // A rebuild writes a new file and moves it over the running program's.
    fs::copy_file(Probe, copy + ".new");
    fs::rename(copy + ".new", copy);
    run.WriteLine("go");
    EXPECT_EQ(run.ReadLine(), "meridian_copy");
    ASSERT_TRUE(run.Wait()) << run.Ending();
    EXPECT_TRUE(run.ExitedWith(0)) << run.Ending();
}

} // namespace
