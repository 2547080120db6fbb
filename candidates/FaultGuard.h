// Processor faults inside a candidate as C++ exceptions.
//
// A fault (SIGSEGV, SIGBUS, SIGILL, SIGFPE) raised while GuardProcessorFaults runs its body
// jumps back to the guard, which throws EProcessorFault naming the fault and its address. The
// jump point is set once per guard, so put the guard around a whole test or loop: the candidate
// calls inside cost nothing extra (no system call per call). The handlers run on an alternate
// signal stack with SA_NODEFER, so no signal mask needs restoring after the jump.
//
// The body must not rely on destructors of its own locals running when a fault ends it.
#pragma once

#include <stdexcept>
#include <string>
#include <type_traits>

class EProcessorFault : public std::runtime_error {
public:
    EProcessorFault(int Signal, const void* Address, bool Write);
    int Signal;
    const void* Address; // data address for access faults, instruction address otherwise
    bool Write;          // an access fault caused by a write
    static std::string Describe(int Signal, const void* Address, bool Write);
};

void RunWithFaultGuard(void (*Body)(void*), void* Context);

template <class F> void GuardProcessorFaults(F&& Body) {
    RunWithFaultGuard([](void* context) { (*static_cast<std::remove_reference_t<F>*>(context))(); },
                      &Body);
}
