// Work shared among forked worker processes, several at a time, each pinned to a CPU of its own.
// The children are started and waited for through ProcessHelper.h.
//
// A measuring worker must own its processor while it takes its turns: two workers on one CPU
// would time each other. RunForkedWorkers starts task after task in a child of its own, at most
// Jobs of them at once; each child is pinned to one CPU of the caller's affinity set that no
// other running child holds, gets standard input from /dev/null and standard output pointed at
// standard error, runs in a process group of its own and dies with its parent. It answers
// through a pipe; the caller collects each child's bytes while the others run, so a long answer
// never stalls a child. A child that outlives its wall-clock limit is killed with its group.
//
// Fork from a single-threaded moment of the caller; Body should end with _exit (when it returns,
// the child ends with _exit(0)), so the caller's buffered output is never written twice.
#pragma once

#include "platform/ProcessHelper.h"
#include "workers/WorkerJobs.h" // MeasuringJobs; AffinityCpus, the CPUs the workers are pinned to

#include <functional>
#include <string>
#include <vector>

struct TForkedOutcome {
    int Task = 0;
    int Cpu = -1;      // the CPU the child was pinned to
    std::string Bytes; // all it wrote to its descriptor
    bool Exited = false;
    int ExitCode = 0;
    int Signal = 0;        // the signal that ended it, 0 when it exited
    bool TimedOut = false; // killed for outliving its limit, or stalled (see RunForkedWorkers)
    TChildEnd End;         // the same as one value ("exit code 0", "signal 6 (Aborted)")
};

// True when Outcome's child was ended by a signal that this program did not send: not killed
// for its time limit, and not exited.
inline bool EndedFromOutside(const TForkedOutcome& Outcome) {
    return !Outcome.Exited && Outcome.Signal != 0 && !Outcome.TimedOut;
}

// Runs Body(Task, Fd) for Task = 0 .. Count - 1, each in a forked child pinned to its own CPU
// (Jobs is clamped to 1 .. the number of CPUs), and calls Done in the caller for each task as it
// ends, in the order they end. LimitSeconds bounds each child's wall time; Stalled, when given,
// is asked about every running child about ten times a second, and a child it calls stalled is
// killed as one over its limit. Raises std::runtime_error when a pipe or a process cannot be
// made.
void RunForkedWorkers(int Count, int Jobs, double LimitSeconds,
                      const std::function<void(int Task, int Fd)>& Body,
                      const std::function<void(const TForkedOutcome&)>& Done,
                      const std::function<bool(int Task)>& Stalled = {});
