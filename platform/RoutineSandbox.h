// The confinement of a worker process that has loaded an own routine, before the routine's
// first call.
//
// An own routine is the party with a reason to cheat: it could signal the program or other
// runs' workers, start processes, open files, connect to other programs or lower the program's
// limits. ConfineRoutineCode sets PR_SET_NO_NEW_PRIVS and loads a system-call filter
// (libseccomp) that allows only what a worker still needs after loading: reading and writing
// descriptors it already holds, memory, its own signal handling, clocks and timers, waiting,
// signals to itself and its own process group, and its end. Every other call is refused by a
// SIGSYS trap, and every architecture but i386 ends the process, so a far jump into 64-bit code
// gains nothing. The SIGSYS handler cannot be replaced (the filter refuses changing SIGSYS's
// action) and turns the refused call into the failure "NAME made a system call a routine may not
// make: CALL": inside a guarded region (FaultGuard.h) as that region's fault, outside every region
// as a line on standard error and the end of the process by SIGSYS.
//
// The filter stays for the rest of the process and cannot be undone (prctl and seccomp are
// refused), so confine a worker only once everything it loads is loaded.
#pragma once

#include <string>

// Whether workers confine the own routines they load: on unless the user asked for --no-sandbox
// (debugging a routine's own calls). Programs pass the choice on to their workers.
bool RoutineSandboxOn();
void SetRoutineSandbox(bool On);
// "--no-sandbox": the switch of every program that runs own routines, and of their workers.
extern const char* const NoSandboxSwitch;

// The text the refused call's failure begins with, after the routine's name.
extern const char* const RefusedCallText; // "made a system call a routine may not make: "

// Confines this process as described above, naming Who in the failures. Raises
// std::runtime_error when the filter cannot be loaded (the worker then fails its entry rather
// than run it unconfined).
void ConfineRoutineCode(const std::string& Who);
bool RoutineCodeConfined();
