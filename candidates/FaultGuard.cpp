#include "FaultGuard.h"

#include "ContractCall.h"

#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <ucontext.h>
#include <unistd.h>

namespace {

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

const int GuardedSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP};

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

void Append(char* Text, std::size_t Size, const char* Part) {
    std::size_t length = std::strlen(Text);
    while (*Part != 0 && length + 1 < Size)
        Text[length++] = *Part++;
    Text[length] = 0;
}

void AppendNumber(char* Text, std::size_t Size, unsigned Value) {
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + Value % 10);
        Value /= 10;
    } while (Value != 0);
    char part[12];
    for (int i = 0; i < n; ++i)
        part[i] = digits[n - 1 - i];
    part[n] = 0;
    Append(Text, Size, part);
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
            static_cast<std::uint32_t>(regs[REG_EFL])};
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
    Append(jump->Message, sizeof jump->Message, "Candidate did not return within ");
    AppendNumber(jump->Message, sizeof jump->Message, ArmedSeconds);
    Append(jump->Message, sizeof jump->Message, " seconds of processor time");
    siglongjmp(jump->Env, 1);
}

void InstallHandlers() {
    static bool installed = [] {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_sigaction = FaultHandler;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        for (int sig : GuardedSignals)
            sigaction(sig, &action, nullptr);
        action.sa_sigaction = TimeLimitHandler;
        sigaction(TimeLimitSignal(), &action, nullptr);
        return true;
    }();
    (void)installed;
    if (!AltStackReady) {
        // A fault may come from a candidate that has ruined its stack pointer; the handler
        // therefore runs on a stack of its own (one per thread that guards, never freed).
        stack_t stack;
        stack.ss_size = 64 * 1024;
        stack.ss_sp = std::malloc(stack.ss_size);
        stack.ss_flags = 0;
        if (stack.ss_sp != nullptr && sigaltstack(&stack, nullptr) == 0)
            AltStackReady = true;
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

// What a faulting candidate may have left behind: the direction flag or the trap flag set, the
// x87 registers tagged as in use by MMX code. Clearing the tag word (rather than EMMS) works on
// every x87, with or without MMX.
void ClearCandidateState() {
    __asm__ volatile("pushfl\n\t"
                     "andl $0xFFFFFAFF, (%%esp)\n\t"
                     "popfl" ::
                         : "cc", "memory");
    std::uint16_t env[14];
    __asm__ volatile("fnstenv %0" : "=m"(env));
    env[4] = 0xFFFF;
    __asm__ volatile("fldenv %0" ::"m"(env));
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
        std::snprintf(text, sizeof text, "%s: %s of address %08X", kind, Write ? "write" : "read",
                      static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(Address)));
    else
        std::snprintf(text, sizeof text, "%s at address %08X", kind,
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

void RunWithFaultGuard(void (*Body)(void*), void* Context) {
    InstallHandlers();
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
            if (outermost)
                DisarmTimeLimit();
            CurrentJumpPoint = jump.Previous;
            throw;
        }
        if (outermost)
            DisarmTimeLimit();
        CurrentJumpPoint = jump.Previous;
        return;
    }
    if (outermost)
        DisarmTimeLimit();
    CurrentJumpPoint = jump.Previous;
    ClearCandidateState();
    if (jump.Message[0] != 0)
        throw EProcessorFault(jump.Signal, jump.Address, std::string(jump.Message));
    throw EProcessorFault(jump.Signal, jump.Address, jump.Write);
}
