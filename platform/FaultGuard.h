// Processor faults inside a candidate as C++ exceptions.
//
// A fault (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP) raised while GuardProcessorFaults runs its
// body jumps back to the guard, which throws EProcessorFault naming the fault and its address.
// The jump point is set once per guard, so put the guard around a whole test or loop: the
// candidate calls inside cost nothing extra (no system call per call). The handlers run on an
// alternate signal stack with SA_NODEFER, so no signal mask needs restoring after the jump.
//
// Every region, however it ends (normally, by a C++ exception, by a fault), gives back the
// machine state it started with: the direction and trap flags clear, the x87/MMX registers
// empty, the x87 control word and MXCSR as they were on entry. It also puts back what the guard
// itself relies on, since a candidate runs as the process: the handlers of the guarded signals
// and their flags, this thread's signal mask and alternate signal stack. Foreign code that
// changed any of those ends its region with EProcessorFault naming it ("SIGSEGV handler not
// preserved", "SIGSEGV blocked", "alternate signal stack not preserved"; before the fault's own
// message when the region also faulted; Signal 0 when it did not), since the next fault would
// otherwise end the program or hang. Entering a region takes the same back, without a word,
// from code outside every region (a test framework's crash handler, say). Within one region a
// fault that follows such a change still meets the changed handler: keep regions short where
// foreign code runs. Taking and checking cost about 16 system calls per region, some 6
// microseconds here.
//
// The outermost guard of a thread also limits the processor time its body may take
// (GuardTimeLimit): a timer signal then leaves through the same jump point, as a fault whose
// message says that the candidate did not return. Processor time, because load on the machine
// stretches a correct candidate's wall time many times over, and a candidate that loops for ever
// burns processor time all along. A call through CheckedCall (platform/ContractCall.h) that finds
// the register contract broken arrives the same way, named.
//
// The jump point carries a check value. A fault that finds it damaged (the candidate wrote over
// the guard's frame) ends the program with a message on standard error: jumping through a
// damaged jump point would restore garbage.
//
// The body must not rely on destructors of its own locals running when a fault ends it.
#pragma once

#include <stdexcept>
#include <string>
#include <type_traits>

class EProcessorFault : public std::runtime_error {
public:
    EProcessorFault(int Signal, const void* Address, bool Write);
    // A fault whose message the guard found itself (a time limit, a broken register contract).
    EProcessorFault(int Signal, const void* Address, const std::string& Message);
    int Signal;
    const void* Address; // data address for access faults, instruction address otherwise
    bool Write;          // an access fault caused by a write
    static std::string Describe(int Signal, const void* Address, bool Write);
};

// Seconds of the thread's processor time that a guarded region may take. Generous: the longest
// region is Validate16, and no entry's whole suite took more than 8 s of processor time in
// either build, even on a machine loaded many times over; a sub-benchmark repeat takes under a
// second.
constexpr unsigned DefaultGuardTimeLimit = 60;
unsigned GuardTimeLimit();
// Changes the limit for guards entered from now on (tests use a short one); 0 means none.
void SetGuardTimeLimit(unsigned Seconds);

void RunWithFaultGuard(void (*Body)(void*), void* Context);

// For another handler of the platform (the sandbox's SIGSYS, RoutineSandbox.h): leaves this
// thread's innermost guarded region as a fault of Signal at Address with Message (cut to 127
// bytes), as the guard's own handlers do. Returns only outside every region. Async-signal-safe.
void LeaveGuardedRegion(int Signal, const void* Address, const char* Message);

template <class F> void GuardProcessorFaults(F&& Body) {
    RunWithFaultGuard([](void* context) { (*static_cast<std::remove_reference_t<F>*>(context))(); },
                      &Body);
}
