#include "FaultGuard.h"

#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ucontext.h>

namespace {

struct TJumpPoint {
    sigjmp_buf Env;
    TJumpPoint* Previous;
    int Signal;
    void* Address;
    bool Write;
};

thread_local TJumpPoint* CurrentJumpPoint = nullptr;
thread_local bool AltStackReady = false;

const int GuardedSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

void FaultHandler(int Signal, siginfo_t* Info, void* Context) {
    TJumpPoint* jump = CurrentJumpPoint;
    if (jump == nullptr) {
        // Not inside a guard: a genuine crash of the program. Let the default action run.
        std::signal(Signal, SIG_DFL);
        std::raise(Signal);
        return;
    }
    jump->Signal = Signal;
    jump->Address = Info->si_addr;
    // Bit 1 of the page-fault error code says whether the access was a write.
    auto* uc = static_cast<ucontext_t*>(Context);
    jump->Write = Signal == SIGSEGV && (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0;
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

bool HasMmx() {
    static const bool mmx = __builtin_cpu_supports("mmx");
    return mmx;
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

void RunWithFaultGuard(void (*Body)(void*), void* Context) {
    InstallHandlers();
    TJumpPoint jump;
    jump.Previous = CurrentJumpPoint;
    if (sigsetjmp(jump.Env, 0) == 0) {
        CurrentJumpPoint = &jump;
        try {
            Body(Context);
        } catch (...) {
            CurrentJumpPoint = jump.Previous;
            throw;
        }
        CurrentJumpPoint = jump.Previous;
        return;
    }
    CurrentJumpPoint = jump.Previous;
    // A candidate that faulted inside MMX code leaves the x87 registers tagged as in use.
    if (HasMmx())
        __asm__ volatile("emms");
    throw EProcessorFault(jump.Signal, jump.Address, jump.Write);
}
