#include "platform/FaultGuard.h"
#include "platform/SignalSafeText.h"

#include "platform/ContractCall.h"

#include <cerrno>
#include <cpuid.h>
#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <ucontext.h>
#include <unistd.h>

// 1 when the processor has SSE and so MXCSR; read by ContractCall.S too. Set before the ordinary
// static initialisers run, since processor identification at start-up already guards.
extern "C" {
__attribute__((visibility("hidden"))) std::uint32_t FaultGuardSse = 0;
// The floating-point control state of the innermost region of this thread, for CheckedCall
// (ContractCall.S): the x87 control word in the high half, MXCSR's control bits in bits 6 to 15,
// bit 1 inside a region, bit 0 with SSE. 0 outside every region.
__attribute__((visibility("hidden"))) thread_local std::uint32_t FaultGuardFloatControl = 0;
}

namespace {

__attribute__((constructor(101))) void DetectSse() {
    unsigned a, b, c, d;
    FaultGuardSse = __get_cpuid(1, &a, &b, &c, &d) != 0 && (d & bit_SSE) != 0 ? 1 : 0;
}

struct TJumpPoint {
    sigjmp_buf Env;
    TJumpPoint* Previous;
    std::uint32_t Check; // CheckValue of the above, set once the jump point is armed
    int Signal;
    void* Address;
    bool Write;
    char Message[128]; // empty: the signal and address describe the fault
};

thread_local TJumpPoint* CurrentJumpPoint = nullptr;
thread_local bool AltStackReady = false;

unsigned TimeLimitSeconds = DefaultGuardTimeLimit;
thread_local unsigned ArmedSeconds = 0; // the limit of the running region, 0 for none

// A real-time signal, so that no alarm() of other code is taken for the guard's timer.
int TimeLimitSignal() {
    return SIGRTMIN + 2;
}

// Over the jump buffer, the link to the enclosing jump point and the jump point's own address:
// a candidate that wrote over the guard's frame changes it.
std::uint32_t CheckValue(const TJumpPoint& Jump) {
    std::uint32_t words[sizeof Jump.Env / 4];
    std::memcpy(words, &Jump.Env, sizeof words);
    std::uint32_t h =
        2166136261u ^ static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&Jump));
    for (std::uint32_t w : words)
        h = (h ^ w) * 16777619u;
    h = (h ^ static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(Jump.Previous))) *
        16777619u;
    return h;
}

void WriteError(const char* Text) {
    ssize_t ignored = write(STDERR_FILENO, Text, std::strlen(Text));
    (void)ignored;
}

// Jumping through a damaged jump point would restore garbage registers and signal mask (and
// then fault again and again), so the program ends here instead.
[[noreturn]] void EndWithDamagedJumpPoint(int Signal) {
    WriteError(program_invocation_short_name);
    WriteError(": a fault inside a guarded call found the guard's jump point damaged (the "
               "candidate wrote over its caller's stack); ending the program\n");
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigaction(Signal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, Signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(Signal);
    _exit(128 + Signal);
}

// The innermost jump point, or nullptr outside every guard; ends the program when it is damaged.
TJumpPoint* SoundJumpPoint(int Signal) {
    TJumpPoint* jump = CurrentJumpPoint;
    if (jump != nullptr && jump->Check != CheckValue(*jump))
        EndWithDamagedJumpPoint(Signal);
    return jump;
}

void FaultHandler(int Signal, siginfo_t* Info, void* Context) {
    TJumpPoint* jump = SoundJumpPoint(Signal);
    if (jump == nullptr) {
        // Not inside a guard: a genuine crash of the program. Let the default action run.
        std::signal(Signal, SIG_DFL);
        std::raise(Signal);
        return;
    }
    auto* uc = static_cast<ucontext_t*>(Context);
    const greg_t* regs = uc->uc_mcontext.gregs;
    jump->Signal = Signal;
    jump->Address = Info->si_addr;
    // Bit 1 of the page-fault error code says whether the access was a write.
    jump->Write = Signal == SIGSEGV && (regs[REG_ERR] & 2) != 0;
    jump->Message[0] = 0;
    if (Signal == SIGTRAP) {
        // A breakpoint reports no address of its own; the instruction pointer is behind it.
        jump->Address = reinterpret_cast<void*>(regs[REG_EIP]);
    } else if (Signal == SIGILL) {
        const TTrapRegisters trap{
            static_cast<std::uint32_t>(regs[REG_EIP]), static_cast<std::uint32_t>(regs[REG_EBX]),
            static_cast<std::uint32_t>(regs[REG_ESI]), static_cast<std::uint32_t>(regs[REG_EDI]),
            static_cast<std::uint32_t>(regs[REG_EBP]), static_cast<std::uint32_t>(regs[REG_ESP]),
            static_cast<std::uint32_t>(regs[REG_EFL]), static_cast<std::uint32_t>(regs[REG_ECX]),
            static_cast<std::uint32_t>(regs[REG_EDX])};
        DescribeCheckedCallTrap(trap, jump->Message, sizeof jump->Message);
    }
    siglongjmp(jump->Env, 1);
}

void TimeLimitHandler(int Signal, siginfo_t* Info, void* Context) {
    if (Info->si_code != SI_TIMER)
        return;
    TJumpPoint* jump = SoundJumpPoint(Signal);
    if (jump == nullptr)
        return; // the region ended just before its timer did
    auto* uc = static_cast<ucontext_t*>(Context);
    jump->Signal = Signal;
    jump->Address = reinterpret_cast<void*>(uc->uc_mcontext.gregs[REG_EIP]);
    jump->Write = false;
    jump->Message[0] = 0;
    AppendSignalSafe(jump->Message, sizeof jump->Message, "Candidate did not return within ");
    AppendSignalSafe(jump->Message, sizeof jump->Message, ArmedSeconds);
    AppendSignalSafe(jump->Message, sizeof jump->Message, " seconds of processor time");
    siglongjmp(jump->Env, 1);
}

constexpr int HandlerFlags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
// The flags whose change would break the guard: without SA_SIGINFO the handler reads garbage,
// without SA_ONSTACK a ruined stack pointer ends the program, without SA_NODEFER the signal
// stays blocked after the jump, and SA_RESETHAND gives the next fault the default action.
constexpr int WatchedFlags = HandlerFlags | SA_RESETHAND;

using THandler = void (*)(int, siginfo_t*, void*);

void Install(int Signal, THandler Handler) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = Handler;
    action.sa_flags = HandlerFlags;
    sigemptyset(&action.sa_mask);
    sigaction(Signal, &action, nullptr);
}

// This thread's alternate signal stack as the guard set it up.
thread_local stack_t AltStack;

void RestoreSignalState(char* Text, std::size_t Size);

// On entering a region: the guard's handlers in place, its signals unblocked, this thread's
// alternate stack set up. Code outside every region may have installed handlers of its own
// (a test framework's crash handler, a sanitizer): the region takes the signals back without
// blaming its own body for that.
void InstallHandlers() {
    if (!AltStackReady) {
        // A fault may come from a candidate that has ruined its stack pointer; the handler
        // therefore runs on a stack of its own (one per thread that guards, never freed).
        AltStack.ss_size = 64 * 1024;
        AltStack.ss_sp = std::malloc(AltStack.ss_size);
        AltStack.ss_flags = 0;
        if (AltStack.ss_sp != nullptr && sigaltstack(&AltStack, nullptr) == 0)
            AltStackReady = true;
    }
    char ignored[160];
    RestoreSignalState(ignored, sizeof ignored);
}

void AppendSignalName(char* Text, std::size_t Size, int Signal) {
    if (Signal == TimeLimitSignal()) {
        AppendSignalSafe(Text, Size, "SIGRTMIN+2");
        return;
    }
    const char* abbreviation = sigabbrev_np(Signal);
    AppendSignalSafe(Text, Size, "SIG");
    AppendSignalSafe(Text, Size, abbreviation != nullptr ? abbreviation : "?");
}

void AppendChange(char* Text, std::size_t Size, const char* Part, int Signal = 0) {
    if (Text[0] != 0)
        AppendSignalSafe(Text, Size, ", ");
    if (Signal != 0) {
        AppendSignalName(Text, Size, Signal);
        AppendSignalSafe(Text, Size, " ");
    }
    AppendSignalSafe(Text, Size, Part);
}

// Puts back what the guard relies on and something inside the region may have changed (the
// process's handlers of the guarded signals, their flags, this thread's signal mask and
// alternate stack), and names in Text what had changed ("" when nothing). A region's body runs
// foreign code, and a fault after such a change would otherwise end the program (default
// action, a blocked signal) or hang in a handler that returns to the faulting instruction.
// A few system calls, once per region.
void RestoreSignalState(char* Text, std::size_t Size) {
    Text[0] = 0;
    const struct {
        int Signal;
        THandler Handler;
    } expected[] = {{SIGSEGV, FaultHandler}, {SIGBUS, FaultHandler},
                    {SIGILL, FaultHandler},  {SIGFPE, FaultHandler},
                    {SIGTRAP, FaultHandler}, {TimeLimitSignal(), TimeLimitHandler}};
    sigset_t blocked;
    sigemptyset(&blocked);
    for (const auto& e : expected) {
        struct sigaction now;
        if (sigaction(e.Signal, nullptr, &now) == 0 &&
            ((now.sa_flags & SA_SIGINFO) == 0 || now.sa_sigaction != e.Handler ||
             (now.sa_flags & WatchedFlags) != HandlerFlags)) {
            Install(e.Signal, e.Handler);
            AppendChange(Text, Size, "handler not preserved", e.Signal);
        }
        sigaddset(&blocked, e.Signal);
    }
    sigset_t mask;
    if (pthread_sigmask(SIG_BLOCK, nullptr, &mask) == 0) {
        bool any = false;
        for (const auto& e : expected)
            if (sigismember(&mask, e.Signal) == 1) {
                AppendChange(Text, Size, "blocked", e.Signal);
                any = true;
            }
        if (any)
            pthread_sigmask(SIG_UNBLOCK, &blocked, nullptr);
    }
    if (AltStackReady) {
        stack_t now;
        if (sigaltstack(nullptr, &now) == 0 && (now.ss_flags & SS_ONSTACK) == 0 &&
            ((now.ss_flags & SS_DISABLE) != 0 || now.ss_sp != AltStack.ss_sp ||
             now.ss_size != AltStack.ss_size)) {
            sigaltstack(&AltStack, nullptr);
            AppendChange(Text, Size, "alternate signal stack not preserved");
        }
    }
}

// One timer per thread that guards, signalling that thread alone; created on first use and kept.
// Without one (the system refused it) guarded regions run without a time limit.
thread_local timer_t LimitTimer;
thread_local int LimitTimerState = 0; // 0 not yet created, 1 ready, -1 refused

bool LimitTimerReady() {
    if (LimitTimerState == 0) {
        struct sigevent event;
        std::memset(&event, 0, sizeof event);
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = TimeLimitSignal();
        event._sigev_un._tid = gettid(); // sigev_notify_thread_id, which this C library lacks
        // The thread's processor time, not wall time: a loaded machine slows a correct
        // candidate down in wall time but hardly in processor time, while a candidate that
        // loops for ever burns processor time all along.
        LimitTimerState = timer_create(CLOCK_THREAD_CPUTIME_ID, &event, &LimitTimer) == 0 ? 1 : -1;
    }
    return LimitTimerState == 1;
}

void SetLimitTimer(unsigned Seconds) {
    struct itimerspec spec;
    std::memset(&spec, 0, sizeof spec);
    spec.it_value.tv_sec = Seconds;
    timer_settime(LimitTimer, 0, &spec, nullptr);
}

void ArmTimeLimit() {
    ArmedSeconds = TimeLimitSeconds;
    if (ArmedSeconds != 0 && LimitTimerReady())
        SetLimitTimer(ArmedSeconds);
}

void DisarmTimeLimit() {
    if (ArmedSeconds != 0 && LimitTimerState == 1)
        SetLimitTimer(0);
    ArmedSeconds = 0;
}

// The floating-point control state a region starts with and is given back.
struct TFloatControl {
    std::uint16_t ControlWord; // x87
    std::uint32_t Mxcsr;       // SSE, where the processor has it
};

TFloatControl SaveFloatControl() {
    TFloatControl saved{};
    __asm__ volatile("fnstcw %0" : "=m"(saved.ControlWord));
    if (FaultGuardSse != 0)
        __asm__ volatile("stmxcsr %0" : "=m"(saved.Mxcsr));
    return saved;
}

// What a candidate may have left behind, faulting or not: the direction or trap flag set, the
// x87 registers tagged as in use by MMX code, a changed x87 control word (precision, rounding,
// unmasked exceptions) or MXCSR (unmasked exceptions make the C library's own arithmetic raise
// SIGFPE later). The environment is rewritten as a whole, status word cleared: loading a
// control word that unmasks an exception already flagged would raise it. Clearing the tag word
// (rather than EMMS) works on every x87, with or without MMX.
void RestoreMachineState(const TFloatControl& Saved) {
    __asm__ volatile("pushfl\n\t"
                     "andl $0xFFFFFAFF, (%%esp)\n\t"
                     "popfl" ::
                         : "cc", "memory");
    std::uint16_t env[14];
    __asm__ volatile("fnstenv %0" : "=m"(env));
    if (env[0] != Saved.ControlWord || env[4] != 0xFFFF) {
        env[0] = Saved.ControlWord;
        env[2] = 0; // status word
        env[4] = 0xFFFF;
        __asm__ volatile("fldenv %0" ::"m"(env));
    } else {
        __asm__ volatile("fldcw %0" ::"m"(Saved.ControlWord)); // undoes fnstenv's masking
    }
    if (FaultGuardSse != 0) {
        std::uint32_t mxcsr;
        __asm__ volatile("stmxcsr %0" : "=m"(mxcsr));
        if (mxcsr != Saved.Mxcsr)
            __asm__ volatile("ldmxcsr %0" ::"m"(Saved.Mxcsr));
    }
}

} // namespace

std::string EProcessorFault::Describe(int Signal, const void* Address, bool Write) {
    const char* kind = "Processor fault";
    switch (Signal) {
    case SIGSEGV:
        kind = "Access violation";
        break;
    case SIGBUS:
        kind = "Bus error";
        break;
    case SIGILL:
        kind = "Illegal instruction";
        break;
    case SIGFPE:
        kind = "Arithmetic fault";
        break;
    case SIGTRAP:
        kind = "Breakpoint or trace trap";
        break;
    }
    char text[128];
    if (Signal == SIGSEGV || Signal == SIGBUS)
        std::snprintf(text, sizeof text, "%s: %s of address 0x%08X", kind, Write ? "write" : "read",
                      static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(Address)));
    else
        std::snprintf(text, sizeof text, "%s at address 0x%08X", kind,
                      static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(Address)));
    return text;
}

EProcessorFault::EProcessorFault(int Signal, const void* Address, bool Write)
    : std::runtime_error(Describe(Signal, Address, Write)), Signal(Signal), Address(Address),
      Write(Write) {}

EProcessorFault::EProcessorFault(int Signal, const void* Address, const std::string& Message)
    : std::runtime_error(Message), Signal(Signal), Address(Address), Write(false) {}

unsigned GuardTimeLimit() {
    return TimeLimitSeconds;
}

void SetGuardTimeLimit(unsigned Seconds) {
    TimeLimitSeconds = Seconds;
}

namespace {

// Leaving a region on any path: the timer stops, the jump point goes, the machine state and
// the signal state are put back. Returns what of the signal state had been changed ("" when
// nothing) in Changed.
void LeaveRegion(TJumpPoint& Jump, bool Outermost, const TFloatControl& Saved,
                 std::uint32_t EnclosingControl, char* Changed, std::size_t Size) {
    if (Outermost)
        DisarmTimeLimit();
    CurrentJumpPoint = Jump.Previous;
    FaultGuardFloatControl = EnclosingControl;
    RestoreMachineState(Saved);
    RestoreSignalState(Changed, Size);
}

} // namespace

void LeaveGuardedRegion(int Signal, const void* Address, const char* Message) {
    TJumpPoint* jump = SoundJumpPoint(Signal);
    if (jump == nullptr)
        return;
    jump->Signal = Signal;
    jump->Address = const_cast<void*>(Address);
    jump->Write = false;
    jump->Message[0] = 0;
    AppendSignalSafe(jump->Message, sizeof jump->Message, Message);
    siglongjmp(jump->Env, 1);
}

void RunWithFaultGuard(void (*Body)(void*), void* Context) {
    InstallHandlers();
    const TFloatControl saved = SaveFloatControl();
    const std::uint32_t enclosingControl = FaultGuardFloatControl;
    FaultGuardFloatControl = static_cast<std::uint32_t>(saved.ControlWord) << 16 |
                             (saved.Mxcsr & 0xFFC0) | 2 | FaultGuardSse;
    char changed[160];
    TJumpPoint jump;
    std::memset(&jump, 0, sizeof jump);
    jump.Previous = CurrentJumpPoint;
    // Only the outermost guard of a thread is timed: one limit for the whole region.
    const bool outermost = jump.Previous == nullptr;
    if (sigsetjmp(jump.Env, 0) == 0) {
        jump.Check = CheckValue(jump);
        CurrentJumpPoint = &jump;
        if (outermost)
            ArmTimeLimit();
        try {
            Body(Context);
        } catch (...) {
            LeaveRegion(jump, outermost, saved, enclosingControl, changed, sizeof changed);
            throw;
        }
        LeaveRegion(jump, outermost, saved, enclosingControl, changed, sizeof changed);
        // The body ran to its end, but left the guard unable to catch the next fault.
        if (changed[0] != 0)
            throw EProcessorFault(0, nullptr, std::string(changed));
        return;
    }
    LeaveRegion(jump, outermost, saved, enclosingControl, changed, sizeof changed);
    std::string message = jump.Message[0] != 0
                              ? std::string(jump.Message)
                              : EProcessorFault::Describe(jump.Signal, jump.Address, jump.Write);
    // A changed handler usually explains the fault (a handler that returns re-runs the faulting
    // instruction until the time limit ends it), so it comes first.
    if (changed[0] != 0)
        message = std::string(changed) + "; " + message;
    EProcessorFault fault(jump.Signal, jump.Address, message);
    fault.Write = jump.Write;
    throw fault;
}
