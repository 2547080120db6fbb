// Child processes and the signal chain, seen from outside: what a child finds when it starts,
// how its end is reported, that no wait outlasts its bound, that nothing of a child outlives
// its parent, and that a termination signal cleans up and still ends the program by itself.
//
// This program is its own child: started with "--child MODE" it does what MODE says.
#include "platform/ProcessHelper.h"
#include "platform/Descriptors.h"
#include "platform/SignalChain.h"
#include "platform/WallLimit.h"
#include "tests/support/PidNamespace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

// Set by a test: the pid whose reaping gives its id at once to a stranger (PidNamespace.h),
// which is then in Stranger.
std::atomic<pid_t> IdOnReap{0};
std::atomic<pid_t> Stranger{0};

void TakeTheIdOf(pid_t Reaped) {
    if (Reaped > 0 && Reaped == IdOnReap.load()) {
        const int saved = errno;
        Stranger.store(StartProcessWithPid(Reaped));
        errno = saved;
    }
}

} // namespace

// This program's own waitpid and waitid, which everything linked into it (the process helper
// too) calls in place of the C library's: the system's calls, and then, when the call has reaped
// the pid a test named in IdOnReap, that id goes to a new process at once.
extern "C" pid_t waitpid(pid_t Pid, int* Status, int Options) {
    const auto got = static_cast<pid_t>(::syscall(SYS_wait4, Pid, Status, Options, nullptr));
    TakeTheIdOf(got);
    return got;
}

extern "C" int waitid(idtype_t Type, id_t Id, siginfo_t* Info, int Options) {
    const auto got = static_cast<int>(::syscall(SYS_waitid, Type, Id, Info, Options, nullptr));
    if (got == 0 && (Options & WNOWAIT) == 0 && Info != nullptr)
        TakeTheIdOf(Info->si_pid);
    return got;
}

namespace {

TChild StartSelf(const std::vector<std::string>& Arguments, bool Capture = true) {
    std::vector<std::string> arguments{"--child"};
    arguments.insert(arguments.end(), Arguments.begin(), Arguments.end());
    return StartChild(SelfChildCommand(arguments), TChildOptions{Capture});
}

// Everything the child answers until its end, within Seconds.
std::string Answers(TChild& Child, std::chrono::seconds Limit = 30s) {
    std::string text;
    ReadToEndBefore(Child.Answers(), text, DeadlineIn(Limit));
    return text;
}

std::string Errors(TChild& Child, std::chrono::seconds Limit = 30s) {
    std::string text;
    ReadToEndBefore(Child.Errors(), text, DeadlineIn(Limit));
    return text;
}

bool Alive(pid_t Pid) {
    return ::kill(Pid, 0) == 0;
}

// Waits up to Limit for a process that is not our child to disappear.
bool GoneWithin(pid_t Pid, std::chrono::milliseconds Limit) {
    const auto deadline = TClock::now() + Limit;
    while (TClock::now() < deadline) {
        if (!Alive(Pid))
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return !Alive(Pid);
}

// For a test that made this process a subreaper (PR_SET_CHILD_SUBREAPER) and orphaned Pid, a
// descendant, by reaping its parent: the end Pid came to within Limit, seen exactly since Pid is
// this process's child by then. One still running after Limit is killed; either way it is reaped,
// and nothing is left for later tests.
std::optional<TChildEnd> EndOfOrphan(pid_t Pid, std::chrono::milliseconds Limit) {
    if (Pid <= 0)
        return std::nullopt;
    const auto until = TClock::now() + Limit;
    std::optional<TChildEnd> end;
    while (!end && TClock::now() < until) {
        const TLeaderWait wait = WaitForLeader(Pid, false);
        if (wait.State == TLeaderWait::Ended)
            end = wait.End;
        else
            std::this_thread::sleep_for(10ms);
    }
    // Unreaped and ours, so the pid (and a group it leads) is still its own.
    if (!end && WaitForLeader(Pid, false).State == TLeaderWait::Running) {
        ::kill(-Pid, SIGKILL);
        ::kill(Pid, SIGKILL);
        WaitForLeader(Pid, true);
    }
    KillGroupThenReap(Pid);
    return end;
}

TEST(ProcessHelper, AChildStartsWithItsOwnGroupNullInputAndOutputOnItsErrors) {
    TChild child = StartSelf({"describe"});
    ASSERT_TRUE(child.Running());
    WriteAll(child.Requests(), "request line\n");
    child.CloseRequests();
    const std::string answers = Answers(child);
    const std::string errors = Errors(child);
    const TChildEnd end = child.Wait(DeadlineIn(30s));
    EXPECT_TRUE(end.ExitedWith(0)) << end.Text() << errors;
    // Its own group, led by itself; input at its end at once; the request on its descriptor.
    EXPECT_NE(answers.find("group=self"), std::string::npos) << answers;
    EXPECT_NE(answers.find("stdin=0 bytes"), std::string::npos) << answers;
    EXPECT_NE(answers.find("request=request line"), std::string::npos) << answers;
    // Standard output is its standard error: the line it printed arrives there, not as an answer.
    EXPECT_NE(errors.find("printed on standard output"), std::string::npos) << errors;
    EXPECT_EQ(answers.find("printed on standard output"), std::string::npos) << answers;
    // Nothing of the parent's beyond its five descriptors, and no signal left ignored or blocked.
    EXPECT_NE(answers.find("open above 4: none"), std::string::npos) << answers;
    EXPECT_NE(answers.find("SIGPIPE default, mask empty"), std::string::npos) << answers;
}

TEST(ProcessHelper, HowAChildEndedIsSaidInWords) {
    struct {
        const char* Mode;
        TChildEnd::TKind Kind;
        int Code;
        const char* Text;
    } const cases[] = {
        {"exit7", TChildEnd::Exited, 7, "exit code 7"},
        {"exit0", TChildEnd::Exited, 0, "exit code 0"},
        {"abort", TChildEnd::Signalled, SIGABRT, "signal 6 (Aborted)"},
        {"killgroup", TChildEnd::Signalled, SIGKILL, "signal 9 (Killed)"},
    };
    for (const auto& c : cases) {
        TChild child = StartSelf({c.Mode}, false);
        const TChildEnd end = child.Wait(DeadlineIn(30s));
        EXPECT_EQ(end.Kind, c.Kind) << c.Mode;
        EXPECT_EQ(end.Code, c.Code) << c.Mode;
        EXPECT_EQ(end.Text(), c.Text) << c.Mode;
        EXPECT_FALSE(child.Running()) << c.Mode;
    }
}

TEST(ProcessHelper, AWaitEndsAtItsDeadlineAndTakesTheWholeGroupWithIt) {
    // The child starts a grandchild in its group and tells its pid, then blocks for good.
    TChild child = StartSelf({"grandchild-then-block"}, false);
    std::string line;
    const auto readUntilLine = [&] {
        const TDeadline deadline = DeadlineIn(30s);
        char c;
        while (ReadAllBefore(child.Answers(), &c, 1, deadline) == TReadStatus::Done && c != '\n')
            line += c;
    };
    readUntilLine();
    const pid_t grandchild = static_cast<pid_t>(std::atoi(line.c_str()));
    ASSERT_GT(grandchild, 0) << line;
    ASSERT_TRUE(Alive(grandchild));

    // A read with nothing to come gives up at its deadline.
    const auto start = TClock::now();
    char c;
    EXPECT_EQ(ReadAllBefore(child.Answers(), &c, 1, DeadlineIn(300ms)), TReadStatus::TimedOut);
    const TChildEnd end = child.Wait(DeadlineIn(300ms));
    const auto waited = TClock::now() - start;
    EXPECT_EQ(end.Kind, TChildEnd::TimedOut);
    EXPECT_EQ(end.Text(), "killed after its time limit");
    EXPECT_GE(waited, 600ms);
    EXPECT_LT(waited, 10s);
    EXPECT_TRUE(GoneWithin(grandchild, 5s)) << "the grandchild outlived its group's kill";
}

// Whatever a child left in its group goes with it, also when the child ended by itself with
// exit code 0: a routine's fork does not outlive its worker.
TEST(ProcessHelper, AFinishedChildsGroupIsKilledWhenItIsReaped) {
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0); // the orphaned grandchild comes to us
    TChild child = StartSelf({"grandchild-then-exit"});
    std::string line;
    const TDeadline deadline = DeadlineIn(30s);
    char c;
    while (ReadAllBefore(child.Answers(), &c, 1, deadline) == TReadStatus::Done && c != '\n')
        line += c;
    const pid_t grandchild = static_cast<pid_t>(std::atoi(line.c_str()));
    const TChildEnd end = child.Wait(DeadlineIn(30s));
    const std::optional<TChildEnd> left = EndOfOrphan(grandchild, 5s);
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    ASSERT_GT(grandchild, 0) << line;
    EXPECT_EQ(end.Text(), "exit code 0");
    ASSERT_TRUE(left.has_value()) << "the grandchild outlived the group of the child it left";
    EXPECT_EQ(left->Text(), "signal 9 (Killed)");
}

TEST(ProcessHelper, AChildDiesWithItsParent) {
    // A forked middle process starts a worker and reports its pid, then waits; killing the
    // middle process (SIGKILL: no handler of its own runs) must end the worker too. This process
    // is the worker's subreaper meanwhile: orphaned, the worker becomes its child, so that its
    // end is seen exactly and a worker that outlived its parent is ended here, within seconds.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    TChild middle = ForkChild(
        [] {
            TChild worker = StartSelf({"block"}, false);
            const std::string pid = std::to_string(worker.Pid()) + "\n";
            WriteAll(ChildAnswerFd, pid);
            for (;;)
                ::pause();
            return 0;
        },
        TChildOptions{false});
    std::string line;
    const TDeadline deadline = DeadlineIn(30s);
    char c;
    while (ReadAllBefore(middle.Answers(), &c, 1, deadline) == TReadStatus::Done && c != '\n')
        line += c;
    const pid_t worker = static_cast<pid_t>(std::atoi(line.c_str()));
    ::kill(middle.Pid(), SIGKILL);
    EXPECT_EQ(middle.Wait(DeadlineIn(10s)).Code, SIGKILL);
    const std::optional<TChildEnd> end = EndOfOrphan(worker, 5s);
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    ASSERT_GT(worker, 0) << line;
    ASSERT_TRUE(end.has_value()) << "the worker outlived its parent";
    EXPECT_EQ(end->Text(), "signal 9 (Killed)");
}

// Many short-lived children, each leading a group of its own, and beside each a long-lived
// stranger that takes the child's id and makes it a group of its own the very moment the id is
// free: this program's waitpid and waitid (below) hand the id on as soon as the system's call
// has reaped the child, before the caller goes on, which is where a busy machine may give it to
// another program. Reaping a child kills what is left of its group; a kill after the reap would
// hit the stranger every time.
TEST(ProcessHelper, ReapingAChildKillsItsGroupBeforeItsIdCanGoToAnother) {
    const int found = RunInOwnPidNamespace([] {
        int strangers = 0;
        for (int i = 0; i < 40; ++i) {
            // Half of them end by themselves, half are killed (as when their time is up).
            const bool kill = i % 2 == 1;
            TChild child = ForkChild(
                [kill] {
                    while (kill)
                        ::pause();
                    return 0;
                },
                TChildOptions{false});
            IdOnReap.store(child.Pid());
            const TChildEnd end = kill ? child.Kill() : child.Wait(DeadlineIn(10s));
            IdOnReap.store(0);
            if (end.Text() != (kill ? "signal 9 (Killed)" : "exit code 0"))
                return 2;
            const pid_t stranger = Stranger.exchange(0);
            if (stranger <= 0)
                return 3;
            ++strangers;
            if (EndProcessWithPid(stranger) == SIGKILL)
                return 1;
        }
        return strangers == 40 ? 0 : 3;
    });
    if (found < 0)
        GTEST_SKIP() << "this machine does not let an ordinary user create a PID namespace";
    EXPECT_NE(found, 1) << "a group that took a reaped child's id was killed";
    EXPECT_NE(found, 2) << "a child did not end by its exit code 0 or by the kill";
    EXPECT_NE(found, 3) << "no process could take a child's id at its reaping";
    EXPECT_EQ(found, 0);
}

TEST(ProcessHelper, AForkedChildRunsItsBodyAndEndsWithItsValue) {
    int parentCounter = 1;
    TChild child = ForkChild([&] {
        parentCounter = 2; // the child's own copy
        WriteAll(ChildAnswerFd, "from the body");
        return 3;
    });
    EXPECT_EQ(Answers(child), "from the body");
    EXPECT_TRUE(child.Wait(DeadlineIn(30s)).ExitedWith(3));
    EXPECT_EQ(parentCounter, 1);

    TChild throwing = ForkChild([]() -> int { throw std::runtime_error("lost"); });
    EXPECT_TRUE(throwing.Wait(DeadlineIn(30s)).ExitedWith(70));
}

TEST(ProcessHelper, AProgramThatCannotBeExecutedIsAnErrorOfTheStart) {
    try {
        StartChild(TChildCommand{"/nonexistent/program", {}});
        FAIL() << "no error";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), ENOENT);
        EXPECT_NE(std::string(e.what()).find("/nonexistent/program"), std::string::npos)
            << e.what();
    }
}

TEST(ProcessHelper, ReadsEndWithTheirDataOrTheWritersEnd) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    WriteAll(fds[1], "abcdef");
    char buffer[4] = {};
    EXPECT_EQ(ReadAllBefore(fds[0], buffer, 3, DeadlineIn(1s)), TReadStatus::Done);
    EXPECT_EQ(std::string(buffer), "abc");
    ::close(fds[1]);
    char more[8];
    EXPECT_EQ(ReadAllBefore(fds[0], more, 8, DeadlineIn(1s)), TReadStatus::Ended);
    ::close(fds[0]);
}

TEST(ProcessHelper, TheWallLimitComesFromTheEnvironmentWhenItIsAWholeNumber) {
    struct {
        const char* Value;
        long long Seconds;
    } const cases[] = {{"2", 2},     {"1", 1},     {"900", 900}, {"0", 300}, {"-5", 300},
                       {"1.5", 300}, {"two", 300}, {"", 300},    {"5s", 300}};
    for (const auto& c : cases) {
        ::setenv("MERIDIAN_WALL_LIMIT", c.Value, 1);
        EXPECT_EQ(EntryWallLimit().count(), c.Seconds) << "MERIDIAN_WALL_LIMIT=" << c.Value;
    }
    ::unsetenv("MERIDIAN_WALL_LIMIT");
    EXPECT_EQ(EntryWallLimit().count(), 300);
    EXPECT_EQ(WallLimitText(std::chrono::seconds(2)), "2 seconds");
    EXPECT_EQ(WallLimitText(std::chrono::seconds(300)), "300 seconds");
}

// The signal chain in a child of its own ("chain" mode): it registers an action that creates
// a file, starts a worker, and waits; SIGTERM from here must run the action, end the worker's
// group, and end the child by SIGTERM.
TEST(SignalChain, ATerminationSignalCleansUpKillsTheWorkersAndEndsByItself) {
    const std::string marker = (std::filesystem::temp_directory_path() /
                                ("meridian-chain-" + std::to_string(::getpid()) + ".mark"))
                                   .string();
    std::filesystem::remove(marker);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        TChild child = StartSelf({"chain", marker}, false);
        std::string line;
        const TDeadline deadline = DeadlineIn(30s);
        char c;
        while (ReadAllBefore(child.Answers(), &c, 1, deadline) == TReadStatus::Done && c != '\n')
            line += c;
        const pid_t worker = static_cast<pid_t>(std::atoi(line.c_str()));
        ASSERT_GT(worker, 0) << line;
        ::kill(child.Pid(), signal);
        const TChildEnd end = child.Wait(DeadlineIn(30s));
        EXPECT_EQ(end.Kind, TChildEnd::Signalled) << end.Text();
        EXPECT_EQ(end.Code, signal) << end.Text();
        EXPECT_TRUE(std::filesystem::exists(marker)) << "the clean-up action did not run";
        EXPECT_TRUE(GoneWithin(worker, 5s)) << "the worker outlived the signal";
        std::filesystem::remove(marker);
    }
}

TEST(SignalChain, ATerminationSignalFromAChildDoesNotEndTheProgram) {
    // The child's worker sends SIGTERM to its parent; the parent goes on and ends normally.
    TChild child = StartSelf({"signalled-by-worker"}, false);
    const std::string answers = Answers(child);
    const TChildEnd end = child.Wait(DeadlineIn(30s));
    EXPECT_TRUE(end.ExitedWith(0)) << end.Text();
    EXPECT_NE(answers.find("worker ended: exit code 0"), std::string::npos) << answers;
}

// ---- the child's side ----

int Describe() {
    std::printf("printed on standard output\n");
    std::fflush(stdout);
    std::string report;
    report += ::getpgrp() == ::getpid() ? "group=self\n" : "group=parent's\n";
    char byte;
    const ssize_t got = ::read(0, &byte, 1);
    report += "stdin=" + std::to_string(got) + " bytes\n";
    std::string request;
    char c;
    while (::read(ChildRequestFd, &c, 1) == 1 && c != '\n')
        request += c;
    report += "request=" + request + "\n";
    std::string open;
    for (int fd = ChildAnswerFd + 1; fd < 1024; ++fd)
        if (::fcntl(fd, F_GETFD) >= 0)
            open += " " + std::to_string(fd);
    report += "open above 4:" + (open.empty() ? std::string(" none") : open) + "\n";
    struct sigaction pipe;
    sigaction(SIGPIPE, nullptr, &pipe);
    sigset_t mask;
    sigprocmask(SIG_SETMASK, nullptr, &mask);
    sigset_t none;
    sigemptyset(&none);
    bool empty = true;
    for (int s = 1; s < NSIG; ++s)
        if (sigismember(&mask, s))
            empty = false;
    report += std::string(pipe.sa_handler == SIG_DFL ? "SIGPIPE default" : "SIGPIPE changed") +
              (empty ? ", mask empty\n" : ", mask not empty\n");
    WriteAll(ChildAnswerFd, report);
    return 0;
}

// A grandchild in the child's group that would wait a minute, its pid told; then exit code 0.
int GrandchildThenExit() {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::sleep(60);
        ::_exit(0);
    }
    WriteAll(ChildAnswerFd, std::to_string(pid) + "\n");
    return 0;
}

int GrandchildThenBlock() {
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (;;)
            ::pause();
    }
    WriteAll(ChildAnswerFd, std::to_string(pid) + "\n");
    for (;;)
        ::pause();
}

void CreateMarker(void* Path) {
    const int fd = ::open(static_cast<const char*>(Path), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd >= 0)
        ::close(fd);
}

int Chain(const char* Marker) {
    InstallSignalChain();
    AddCleanupAction(&CreateMarker, const_cast<char*>(Marker));
    TChild worker = StartSelf({"block"}, false);
    WriteAll(ChildAnswerFd, std::to_string(worker.Pid()) + "\n");
    worker.Wait(DeadlineIn(60s));
    return 0;
}

int SignalledByWorker() {
    InstallSignalChain();
    TChild worker = StartSelf({"term-parent"}, false);
    const TChildEnd end = worker.Wait(DeadlineIn(30s));
    // Time for a signal that was not ignored to have ended this process.
    std::this_thread::sleep_for(200ms);
    WriteAll(ChildAnswerFd, "worker ended: " + end.Text() + "\n");
    return 0;
}

int RunChildMode(int argc, char** argv) {
    const std::string mode = argc > 2 ? argv[2] : "";
    if (mode == "describe")
        return Describe();
    if (mode == "exit7")
        return 7;
    if (mode == "exit0")
        return 0;
    if (mode == "abort")
        std::abort();
    if (mode == "killgroup")
        ::kill(0, SIGKILL);
    if (mode == "block")
        for (;;)
            ::pause();
    if (mode == "grandchild-then-exit")
        return GrandchildThenExit();
    if (mode == "grandchild-then-block")
        return GrandchildThenBlock();
    if (mode == "chain" && argc > 3)
        return Chain(argv[3]);
    if (mode == "signalled-by-worker")
        return SignalledByWorker();
    if (mode == "term-parent") {
        ::kill(::getppid(), SIGTERM);
        return 0;
    }
    return 99;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0)
        return RunChildMode(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
