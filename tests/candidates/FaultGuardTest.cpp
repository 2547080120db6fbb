/*
 * Copies from or to a page mapped without access provoke real faults, and GuardProcessorFaults
 * must turn each into an EProcessorFault carrying signal, address and direction. The later tests
 * check what has to survive a fault: the signal mask, the alternate stack, an enclosing guard and
 * C++ exceptions crossing the guard. Each test maps its own page, so none depends on another
 * having run.
 */
#include "FaultGuard.h"
#include "FaultyRoutines.h"

#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// PROT_NONE makes reads and writes alike fault. The destructor unmaps the page on every way out of
// a test's scope.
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
        // The offset of 16 tells the exact fault address apart from the start of the page.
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
    // With a null new set the call only reads the mask.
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
    // A signal left blocked after its handler was abandoned would show here as a changed member.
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
            // The inner guard has already ended, so only the outer one can turn this second fault
            // into an exception.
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

} // namespace
