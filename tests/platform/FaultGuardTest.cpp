#include "platform/FaultGuard.h"
#include "tests/support/FaultyRoutines.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

struct TNoAccessPage {
    char* Page;
    TNoAccessPage() {
        Page =
            static_cast<char*>(mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    }
    ~TNoAccessPage() { munmap(Page, 4096); }
};

TEST(FaultGuard, AccessViolationBecomesAnExceptionWithTheAddress) {
    TNoAccessPage page;
    char dest[8];
    try {
        GuardProcessorFaults([&] { StrCopy(dest, page.Page + 16); });
        FAIL() << "no exception";
    } catch (const EProcessorFault& e) {
        EXPECT_EQ(e.Signal, SIGSEGV);
        EXPECT_EQ(e.Address, page.Page + 16);
        EXPECT_FALSE(e.Write);
        EXPECT_NE(std::string(e.what()).find("Access violation: read of address"),
                  std::string::npos);
    }
}

TEST(FaultGuard, WriteFaultIsNamed) {
    TNoAccessPage page;
    try {
        GuardProcessorFaults([&] { StrCopy(page.Page, "x"); });
        FAIL() << "no exception";
    } catch (const EProcessorFault& e) {
        EXPECT_TRUE(e.Write);
        EXPECT_EQ(e.Address, page.Page);
    }
}

// Faults again and again: the alternate stack and the signal mask stay sound, and ordinary
// calls work in between.
TEST(FaultGuard, RepeatedFaultsLeaveMaskAndStackSound) {
    TNoAccessPage page;
    sigset_t before, after;
    sigprocmask(SIG_SETMASK, nullptr, &before);
    int faults = 0;
    for (int i = 0; i < 1000; ++i) {
        try {
            GuardProcessorFaults([&] { StrCopy(page.Page, "abc"); });
        } catch (const EProcessorFault&) {
            ++faults;
        }
        char buf[4];
        GuardProcessorFaults([&] { StrCopy(buf, "ok"); });
        ASSERT_STREQ(buf, "ok");
    }
    EXPECT_EQ(faults, 1000);
    sigprocmask(SIG_SETMASK, nullptr, &after);
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE})
        EXPECT_EQ(sigismember(&before, sig), sigismember(&after, sig));
    stack_t alt;
    sigaltstack(nullptr, &alt);
    EXPECT_FALSE(alt.ss_flags & SS_ONSTACK);
}

TEST(FaultGuard, InnerGuardCatchesAndOuterStaysArmed) {
    TNoAccessPage page;
    bool inner = false, outer = false;
    try {
        GuardProcessorFaults([&] {
            try {
                GuardProcessorFaults([&] { StrCopy(page.Page, "a"); });
            } catch (const EProcessorFault&) {
                inner = true;
            }
            StrCopy(page.Page, "b");
        });
    } catch (const EProcessorFault&) {
        outer = true;
    }
    EXPECT_TRUE(inner);
    EXPECT_TRUE(outer);
}

TEST(FaultGuard, CxxExceptionsPassThrough) {
    EXPECT_THROW(GuardProcessorFaults([] { throw std::runtime_error("x"); }), std::runtime_error);
    // the guard is disarmed afterwards: a later guarded fault still arrives
    TNoAccessPage page;
    EXPECT_THROW(GuardProcessorFaults([&] { StrCopy(page.Page, "a"); }), EProcessorFault);
}

std::uint32_t Eflags() {
    std::uint32_t flags;
    __asm__ volatile("pushfl\n\tpopl %0" : "=r"(flags));
    return flags;
}

// A breakpoint and the trap flag end the guarded body like any fault, and the trap flag is
// clear afterwards (else every following instruction would trap).
TEST(FaultGuard, BreakpointAndSingleStepTrapsBecomeExceptions) {
    for (const auto routine : {Faulty_Breakpoint, Faulty_SetsTrapFlag}) {
        char dest[8];
        try {
            GuardProcessorFaults([&] { routine(dest, "abc"); });
            ADD_FAILURE() << "no exception";
        } catch (const EProcessorFault& e) {
            EXPECT_EQ(e.Signal, SIGTRAP);
            EXPECT_NE(std::string(e.what()).find("Breakpoint or trace trap at address"),
                      std::string::npos);
        }
        EXPECT_EQ(Eflags() & 0x100, 0u);
    }
}

TEST(FaultGuard, DirectionFlagIsClearAfterAFault) {
    TNoAccessPage page;
    try {
        GuardProcessorFaults([&] {
            __asm__ volatile("std");
            StrCopy(page.Page, "a");
        });
    } catch (const EProcessorFault&) {
    }
    EXPECT_EQ(Eflags() & 0x400, 0u);
}

// Puts the default time limit back however a test ends.
struct TTimeLimit {
    explicit TTimeLimit(unsigned Seconds) { SetGuardTimeLimit(Seconds); }
    ~TTimeLimit() { SetGuardTimeLimit(DefaultGuardTimeLimit); }
};

// The 37 characters on which the endless-loop fixture never returns.
const char* EndlessLength() {
    static const std::string text(37, 'a');
    return text.c_str();
}

// The message of the fault that ends Body under a two-second limit, "" when none does.
template <class F> std::string FaultWithinTwoSeconds(F&& Body) {
    TTimeLimit limit(2);
    try {
        GuardProcessorFaults(Body);
    } catch (const EProcessorFault& e) {
        return e.what();
    }
    return "";
}

TEST(FaultGuardTimeLimit, EndsARegionThatDoesNotReturn) {
    char dest[64];
    EXPECT_EQ(FaultWithinTwoSeconds([&] { Faulty_EndlessLoopOnOneLength(dest, EndlessLength()); }),
              "Candidate did not return within 2 seconds of processor time");
    // The next region runs normally.
    EXPECT_EQ(FaultWithinTwoSeconds([&] { StrCopy(dest, "ok"); }), "");
    EXPECT_STREQ(dest, "ok");
}

// Burns Seconds of this thread's processor time, the clock of the time limit.
void Spin(double Seconds) {
    auto now = [] {
        timespec t;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    };
    const double end = now() + Seconds;
    while (now() < end) {
    }
}

// The limit holds for each region afresh, and a region's timer goes with it: three regions of
// 0.8 s each under a two-second limit all end normally, and so does spinning afterwards outside
// every guard. Sleeping counts for nothing: the limit is processor time.
TEST(FaultGuardTimeLimit, EachRegionHasItsOwnLimitOfProcessorTime) {
    TTimeLimit limit(2);
    for (int i = 0; i < 3; ++i)
        EXPECT_NO_THROW(GuardProcessorFaults([] { Spin(0.8); }));
    EXPECT_NO_THROW(
        GuardProcessorFaults([] { std::this_thread::sleep_for(std::chrono::milliseconds(2500)); }));
    Spin(2.5);
}

// Only the outermost guard is timed; an inner guard leaves its timer running.
TEST(FaultGuardTimeLimit, InnerGuardsDoNotRestartOrStopTheLimit) {
    char dest[64];
    EXPECT_EQ(FaultWithinTwoSeconds([&] {
                  GuardProcessorFaults([&] { StrCopy(dest, "inner"); });
                  Faulty_EndlessLoopOnOneLength(dest, EndlessLength());
              }),
              "Candidate did not return within 2 seconds of processor time");
}

// A candidate that writes over the guard's frame damages the jump point. A fault then ends the
// program with a message rather than jumping through it; in a child, so the test goes on.
TEST(FaultGuard, DamagedJumpPointEndsTheProgramWithAMessage) {
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(err[1], STDERR_FILENO);
        close(err[0]);
        TNoAccessPage page;
        GuardProcessorFaults([&] {
            // The guard's frames lie just above this one on the stack.
            char here = 0;
            char* p = &here;
            __asm__ volatile("" : "+r"(p)); // hide where p points from the compiler
            for (int i = 0; i < 1024; ++i)
                p[i] = 'A';
            StrCopy(page.Page, "a");
        });
        _exit(0);
    }
    close(err[1]);
    std::string text;
    char buf[256];
    ssize_t n;
    while ((n = read(err[0], buf, sizeof buf)) > 0)
        text.append(buf, static_cast<std::size_t>(n));
    close(err[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_NE(text.find("jump point damaged"), std::string::npos) << text;
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
}

} // namespace
