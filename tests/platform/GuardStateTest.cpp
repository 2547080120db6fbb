// What the fault guard gives back after every region: the x87 control word and MXCSR a routine
// changed, and the signal handlers, flags, mask and alternate stack the guard relies on, so that
// the next fault is still caught (not the default action, nor a handler that returns to the
// faulting instruction for ever).
#include "platform/FaultGuard.h"
#include "tests/support/FaultyRoutines.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/mman.h>

namespace {

std::uint32_t Mxcsr() {
    std::uint32_t value;
    __asm__ volatile("stmxcsr %0" : "=m"(value));
    return value;
}

std::uint16_t ControlWord() {
    std::uint16_t value;
    __asm__ volatile("fnstcw %0" : "=m"(value));
    return value;
}

// The message that ends a guarded region, "" when it ends normally.
template <class F> std::string RegionEnd(F&& Body) {
    try {
        GuardProcessorFaults(Body);
    } catch (const EProcessorFault& e) {
        return e.what();
    }
    return "";
}

// A guarded write to a no-access page: must arrive as an exception, whatever ran before.
std::string GuardedFault() {
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    const std::string message = RegionEnd([&] { StrCopy(static_cast<char*>(page), "x"); });
    munmap(page, 4096);
    return message;
}

// Called directly, as the benchmark's timed loops call a routine: nothing reports the change,
// and the guard puts the control words back after the region, however it ends.
TEST(GuardState, ControlWordAndMxcsrAreRestoredAfterEveryRegion) {
    const std::uint32_t mxcsr = Mxcsr();
    const std::uint16_t controlWord = ControlWord();
    char dest[8];
    for (const auto routine : {Faulty_UnmasksMxcsr, Faulty_ChangesControlWord}) {
        EXPECT_EQ(RegionEnd([&] { routine(dest, "abc"); }), "");
        EXPECT_EQ(Mxcsr(), mxcsr);
        EXPECT_EQ(ControlWord(), controlWord);
        EXPECT_NE(RegionEnd([&] {
                      routine(dest, "abc");
                      __asm__ volatile("ud2");
                  }),
                  "");
        EXPECT_EQ(Mxcsr(), mxcsr);
        EXPECT_EQ(ControlWord(), controlWord);
    }
    // Unmasked, a division by zero would raise SIGFPE; restored, it gives infinity.
    volatile float zero = 0.0f;
    volatile float one = 1.0f;
    EXPECT_GT(one / zero, 1e30f);
}

void ReturningHandler(int) {}

STRCOPY_ROUTINE ResetsSigsegv(char* Dest, const char* Source) {
    std::signal(SIGSEGV, SIG_DFL);
    return StrCopy(Dest, Source);
}

STRCOPY_ROUTINE InstallsReturningHandler(char* Dest, const char* Source) {
    std::signal(SIGSEGV, ReturningHandler);
    return StrCopy(Dest, Source);
}

// The guard's own handler, but reset to the default action after its next delivery.
STRCOPY_ROUTINE AddsResetHand(char* Dest, const char* Source) {
    struct sigaction action;
    sigaction(SIGBUS, nullptr, &action);
    action.sa_flags |= SA_RESETHAND;
    sigaction(SIGBUS, &action, nullptr);
    return StrCopy(Dest, Source);
}

STRCOPY_ROUTINE BlocksSigsegv(char* Dest, const char* Source) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGSEGV);
    sigaddset(&set, SIGILL);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    return StrCopy(Dest, Source);
}

STRCOPY_ROUTINE DisablesAltStack(char* Dest, const char* Source) {
    stack_t stack;
    std::memset(&stack, 0, sizeof stack);
    stack.ss_flags = SS_DISABLE;
    sigaltstack(&stack, nullptr);
    return StrCopy(Dest, Source);
}

struct TSignalCase {
    const char* Name;
    TStrCopyFunction Routine;
    const char* Message;
};

class GuardSignalState : public ::testing::TestWithParam<TSignalCase> {};

TEST_P(GuardSignalState, IsPutBackAndNamedAndTheNextFaultIsCaught) {
    char dest[8] = {};
    EXPECT_EQ(RegionEnd([&] { GetParam().Routine(dest, "abc"); }), GetParam().Message);
    EXPECT_STREQ(dest, "abc");
    // Nothing is left to report, and the next fault arrives as an exception.
    EXPECT_EQ(RegionEnd([&] { StrCopy(dest, "ok"); }), "");
    EXPECT_EQ(GuardedFault().rfind("Access violation: write of address 0x", 0), 0u);
    // A second one too (SA_RESETHAND would have dropped the handler after one delivery).
    EXPECT_EQ(GuardedFault().rfind("Access violation: write of address 0x", 0), 0u);
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP})
        EXPECT_EQ(sigismember(&mask, sig), 0) << sig;
    stack_t stack;
    sigaltstack(nullptr, &stack);
    EXPECT_EQ(stack.ss_flags & SS_DISABLE, 0);
    // A fault with a ruined stack pointer has only the alternate stack to be handled on: it too
    // arrives as an exception (without that stack the process would end by SIGSEGV here).
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    const std::string ruined =
        RegionEnd([&] { Faulty_FaultsWithEspZero(static_cast<char*>(page), "x"); });
    munmap(page, 4096);
    EXPECT_EQ(ruined.rfind("Access violation: write of address 0x", 0), 0u) << ruined;
}

INSTANTIATE_TEST_SUITE_P(
    Routines, GuardSignalState,
    ::testing::Values(
        TSignalCase{"ResetsSigsegv", ResetsSigsegv, "SIGSEGV handler not preserved"},
        TSignalCase{"ReturningHandler", InstallsReturningHandler, "SIGSEGV handler not preserved"},
        TSignalCase{"ResetHand", AddsResetHand, "SIGBUS handler not preserved"},
        TSignalCase{"Blocks", BlocksSigsegv, "SIGSEGV blocked, SIGILL blocked"},
        TSignalCase{"AltStack", DisablesAltStack, "alternate signal stack not preserved"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// A fault in the region that changed a handler: the change is named first, then the fault.
TEST(GuardSignalState, AChangeBeforeAFaultInOneRegionIsNamedBeforeIt) {
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    char dest[8];
    const std::string message = RegionEnd([&] {
        AddsResetHand(dest, "abc");
        StrCopy(static_cast<char*>(page), "x");
    });
    munmap(page, 4096);
    EXPECT_EQ(
        message.rfind("SIGBUS handler not preserved; Access violation: write of address 0x", 0), 0u)
        << message;
    EXPECT_EQ(GuardedFault().rfind("Access violation: write", 0), 0u);
}

} // namespace
