// The tests' runner of child processes: what the child starts with, what is captured, how its
// end is told, and that its bound and the end of the test take its whole group along.
#include "tests/support/ProgramRun.h"
#include "tests/support/PidNamespace.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

std::vector<std::string> Shell(const std::string& Script) {
    return {"/bin/sh", "-c", Script};
}

// True once no process of Group is left (its members reaped by whoever is their parent).
bool GroupGoneWithin(pid_t Group, std::chrono::milliseconds Limit) {
    const auto deadline = std::chrono::steady_clock::now() + Limit;
    while (!(::kill(-Group, 0) < 0 && errno == ESRCH)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

TEST(ProgramRun, GivesTheFolderEnvironmentAndInputAskedForAndKeepsTheStreamsApart) {
    const TTemporaryFolder folder("meridian_run");
    ::setenv("MERIDIAN_RUN_KEPT", "kept", 1);
    ::setenv("MERIDIAN_RUN_GONE", "there", 1);
    ::setenv("MERIDIAN_RUN_CHANGED", "old", 1);
    const TRunResult r = RunProgram(
        Shell("printf '%s|%s|%s|%s|' \"$MERIDIAN_RUN_KEPT\" \"${MERIDIAN_RUN_GONE-unset}\""
              " \"$MERIDIAN_RUN_CHANGED\" \"$(pwd)\"; cat; echo problem >&2; exit 3"),
        {.Folder = folder.Path(),
         .Environment = {"MERIDIAN_RUN_GONE", "MERIDIAN_RUN_CHANGED=new"},
         .Input = "line one\nline two\n"});
    EXPECT_EQ(r.Out, "kept|unset|new|" + folder.Path().string() + "|line one\nline two\n");
    EXPECT_EQ(r.Err, "problem\n");
    EXPECT_TRUE(r.ExitedWith(3)) << r.Ending();
    EXPECT_EQ(r.ExitCode, 3);
    ::unsetenv("MERIDIAN_RUN_KEPT");
    ::unsetenv("MERIDIAN_RUN_GONE");
    ::unsetenv("MERIDIAN_RUN_CHANGED");
}

TEST(ProgramRun, StandardInputIsDevNullAndNoOtherDescriptorIsOpen) {
    const TRunResult r = RunProgram(Shell("readlink /proc/self/fd/0; ls /proc/self/fd"));
    ASSERT_TRUE(r.ExitedWith(0)) << r.Ending() << r.Err;
    // ls lists 0, 1, 2 and the descriptor it reads the folder with.
    EXPECT_EQ(r.Out, "/dev/null\n0\n1\n2\n3\n");
}

TEST(ProgramRun, ReadsBothStreamsWhileTheChildWrites) {
    // More than a pipe holds on each: a runner that read one stream to its end first would
    // leave the child blocked on the other.
    const TRunResult r = RunProgram(
        Shell("head -c 300000 /dev/zero >&2; head -c 300000 /dev/zero; head -c 5 /dev/zero >&2"),
        {.Limit = 60s});
    EXPECT_TRUE(r.ExitedWith(0)) << r.Ending();
    EXPECT_EQ(r.Out.size(), 300000u);
    EXPECT_EQ(r.Err.size(), 300005u);
}

TEST(ProgramRun, ErrorsIntoOutputKeepTheOrderOfTheWrites) {
    const TRunResult r =
        RunProgram(Shell("echo 1; echo 2 >&2; echo 3; echo 4 >&2"), {.ErrorsIntoOutput = true});
    EXPECT_EQ(r.Out, "1\n2\n3\n4\n");
    EXPECT_EQ(r.Err, "");
}

TEST(ProgramRun, AnOutputWithoutReaderEndsTheWriterBySigpipe) {
    const TRunResult r =
        RunProgram(Shell("echo still here >&2; echo lost"), {.OutputReaderGone = true});
    EXPECT_TRUE(r.EndedBySignal(SIGPIPE)) << r.Ending();
    EXPECT_EQ(r.ExitCode, 128 + SIGPIPE);
    EXPECT_EQ(r.Err, "still here\n");
}

TEST(ProgramRun, AStartedChildHasAGroupOfItsOwnAndDefaultSignalsAndCanBeSignalled) {
    // The test ignores SIGTERM; the child starts as a program normally does.
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGTERM, &ignore, &previous);
    TProgramRun run({"/bin/sleep", "60"});
    ::sigaction(SIGTERM, &previous, nullptr);
    EXPECT_EQ(::getpgid(run.Pid()), run.Pid());
    EXPECT_FALSE(run.Wait(0ms));
    run.Signal(SIGTERM);
    const TRunResult& r = run.Finish();
    EXPECT_TRUE(r.EndedBySignal(SIGTERM)) << r.Ending();
    EXPECT_EQ(r.ExitCode, 128 + SIGTERM);
    EXPECT_EQ(r.Ending(), "signal 15 (Terminated)");
}

TEST(ProgramRun, AnOpenInputTakesLinesAsTheTestWritesThem) {
    TProgramRun run(Shell("read a; echo \"got $a\"; read b; echo \"got $b\"; cat >&2"),
                    {.InputOpen = true});
    EXPECT_EQ(run.ReadLine(200ms), "") << "a line before any input";
    run.Write("one\n");
    EXPECT_EQ(run.ReadLine(), "got one");
    run.Write("two\nrest");
    run.CloseInput();
    EXPECT_EQ(run.ReadLine(), "got two");
    const TRunResult& r = run.Finish();
    EXPECT_TRUE(r.ExitedWith(0)) << r.Ending();
    EXPECT_EQ(r.Err, "rest");
    EXPECT_EQ(run.ReadLine(), "") << "the output has ended";
}

TEST(ProgramRun, WaitForSeesTextAsItArrives) {
    TProgramRun run(Shell("echo first >&2; sleep 60"));
    EXPECT_TRUE(run.WaitFor([](const TRunOutput& O) { return O.Err == "first\n"; }));
    EXPECT_FALSE(run.WaitFor([](const TRunOutput& O) { return !O.Out.empty(); }, 100ms));
    EXPECT_FALSE(run.Ended());
}

// The bound: the child and what it started in its group are killed, and the test fails saying
// so with what was written. (Statics: the failure check takes no local variables.)
TRunResult TimedOutRun;
pid_t TimedOutGroup = 0;

TEST(ProgramRun, PastItsBoundTheGroupIsKilledAndTheTestFails) {
    EXPECT_NONFATAL_FAILURE(
        {
            TProgramRun run(Shell("sleep 60 & echo started; wait"), {.Limit = 1s});
            TimedOutGroup = run.Pid();
            TimedOutRun = run.Finish();
        },
        "/bin/sh -c sleep 60 & echo started; wait did not end within 1 seconds of wall-clock "
        "time: its process group was killed.\nIts standard output:\nstarted\n");
    EXPECT_EQ(TimedOutRun.End.Kind, TChildEnd::TimedOut);
    EXPECT_EQ(TimedOutRun.ExitCode, -1);
    EXPECT_TRUE(GroupGoneWithin(TimedOutGroup, 5s)) << "the background sleep is still there";
}

TEST(ProgramRun, AProgramThatCannotStartFailsTheTestSayingWhy) {
    EXPECT_NONFATAL_FAILURE(TimedOutRun = RunProgram({"/nonexistent/program"}),
                            "cannot start /nonexistent/program: No such file or directory");
    EXPECT_EQ(TimedOutRun.ExitCode, 127);
    EXPECT_NONFATAL_FAILURE(TimedOutRun = RunProgram({"/bin/true"}, {.Folder = "/nonexistent"}),
                            "cannot change to folder /nonexistent: No such file or directory");
    EXPECT_EQ(TimedOutRun.ExitCode, 127);
}

// A test that checks that a program leaves nothing behind (the misbehaving routines') can look:
// the runner kills what is left only when the run goes.
TEST(ProgramRun, WhatTheChildLeavesInItsGroupStaysUntilTheRunGoes) {
    pid_t group = 0;
    {
        TProgramRun run(Shell("sleep 60 >/dev/null 2>&1 & echo $!"));
        group = run.Pid();
        const TRunResult& r = run.Finish();
        ASSERT_TRUE(r.ExitedWith(0)) << r.Ending();
        const pid_t left = std::atoi(r.Out.c_str());
        EXPECT_EQ(::getpgid(left), group);
        EXPECT_EQ(::kill(-group, 0), 0) << "the group went with its leader";
    }
    EXPECT_TRUE(GroupGoneWithin(group, 5s)) << "the group outlived the run";
}

// The run kills its child's group when it goes; by then the child has long ended. Had it been
// reaped at its end, its id would be free, and a group that took the id in the meantime (here
// taken at once, in a PID namespace of the test's own) would be killed in its place.
TEST(ProgramRun, AnEndedChildKeepsItsIdUntilTheRunGoesAndThenTakesNoStrangerAlong) {
    enum { Held = 1, StrangerUntouched = 2, NoStranger = 4 };
    const int found = RunInOwnPidNamespace([] {
        int value = 0;
        auto run = std::make_unique<TProgramRun>(std::vector<std::string>{"/bin/true"});
        const pid_t id = run->Pid();
        if (!run->Finish().ExitedWith(0))
            return 100;
        pid_t stranger = StartProcessWithPid(id);
        if (stranger < 0 && errno == EEXIST)
            value |= Held;
        run.reset();
        if (stranger < 0)
            stranger = StartProcessWithPid(id);
        if (stranger < 0)
            return value | NoStranger;
        if (EndProcessWithPid(stranger) == SIGTERM)
            value |= StrangerUntouched;
        return value;
    });
    if (found < 0)
        GTEST_SKIP() << "this machine does not let an ordinary user create a PID namespace";
    EXPECT_EQ(found & NoStranger, 0) << "no process could take the id once the run had gone";
    EXPECT_EQ(found & Held, Held) << "the id was free while the run still held its ended child";
    EXPECT_EQ(found & StrangerUntouched, StrangerUntouched)
        << "the run's end killed a group that had taken its child's id";
    EXPECT_LT(found, 100) << "the child did not run as asked: " << found;
}

TEST(ProgramRun, TheChildDiesWithTheProcessThatStartedIt) {
    int pids[2];
    ASSERT_EQ(::pipe(pids), 0);
    const pid_t starter = ::fork();
    if (starter == 0) {
        TProgramRun run({"/bin/sleep", "60"});
        const pid_t child = run.Pid();
        WriteAll(pids[1], &child, sizeof child);
        ::_exit(0); // without the destructor: only the death signal can end the child
    }
    ::close(pids[1]);
    pid_t child = 0;
    ASSERT_TRUE(ReadAll(pids[0], &child, sizeof child));
    ::close(pids[0]);
    int status;
    ::waitpid(starter, &status, 0);
    EXPECT_TRUE(GroupGoneWithin(child, 5s)) << "the child outlived the process that started it";
}

} // namespace
