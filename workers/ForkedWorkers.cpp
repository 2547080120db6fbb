/*
 * Runs numbered tasks in forked children, one child per task, and reports each result to the
 * caller as that child finishes. One loop fills free slots with new children, polls their answer
 * pipes, gathers the bytes, and closes out children whose pipe has ended or whose time is up. A
 * slot stands for one CPU, so holding it keeps two running children off the same processor. The
 * list of running children and the slot table must change together, because the list's length
 * decides whether a free slot is searched for.
 */
#include "workers/ForkedWorkers.h"

#include "candidates/OwnRoutines.h"
#include "platform/JobCount.h"
#include "platform/ProcessHelper.h"

#include <poll.h>
#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace {

struct TRunning {
    int Task;
    int Slot;
    TChild Child;
    TDeadline Deadline;
    std::string Bytes;
};

// Pins the child to Cpu, then runs Body on the child's answer descriptor.
int RunPinned(int Task, int Cpu, const std::function<void(int Task, int Fd)>& Body) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(Cpu, &set);
    ::sched_setaffinity(0, sizeof set, &set);
    Body(Task, ChildAnswerFd);
    return 0;
}

// Moves the bytes out of Running, so the caller must drop that entry afterwards. A timeout is
// reported with SIGKILL as its signal; TimedOut is what tells it from a SIGKILL sent by others.
TForkedOutcome OutcomeOf(TRunning& Running, const TChildEnd& End, int Cpu) {
    TForkedOutcome outcome;
    outcome.Task = Running.Task;
    outcome.Cpu = Cpu;
    outcome.Bytes = std::move(Running.Bytes);
    outcome.Exited = End.Kind == TChildEnd::Exited;
    outcome.ExitCode = outcome.Exited ? End.Code : 0;
    outcome.Signal = End.Kind == TChildEnd::Signalled ? End.Code : 0;
    outcome.TimedOut = End.Kind == TChildEnd::TimedOut;
    outcome.End = End;
    if (outcome.TimedOut)
        outcome.Signal = SIGKILL;
    return outcome;
}

} // namespace

void RunForkedWorkers(int Count, int Jobs, double LimitSeconds,
                      const std::function<void(int Task, int Fd)>& Body,
                      const std::function<void(const TForkedOutcome&)>& Done,
                      const std::function<bool(int Task)>& Stalled) {
    const std::vector<int> cpus = AffinityCpus();
    Jobs = std::clamp(Jobs, 1, static_cast<int>(cpus.size()));
    std::vector<bool> slotBusy(static_cast<std::size_t>(Jobs), false);
    // A child still running when this returns by an exception is killed with its group when
    // its TChild goes.
    std::vector<TRunning> running;
    int next = 0;
    // Zero or a negative limit becomes 1 ms; 2.5 becomes 2500 ms.
    const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::duration<double>(std::max(LimitSeconds, 0.001)));
    TChildOptions options;
    options.CaptureErrors = false;
    // A worker may load an own routine (the comparison's turns and checks).
    options.Namespaces = OwnRoutineWorkersConfined();
    while (next < Count || !running.empty()) {
        while (next < Count && static_cast<int>(running.size()) < Jobs) {
            // Fewer children than slots guarantees a free one: with three slots and 0 and 2 busy,
            // this picks 1 and so cpus[1].
            const int slot = static_cast<int>(std::find(slotBusy.begin(), slotBusy.end(), false) -
                                              slotBusy.begin());
            const int task = next;
            const int cpu = cpus[static_cast<std::size_t>(slot)];
            TChild child;
            try {
                child = ForkChild([&] { return RunPinned(task, cpu, Body); }, options);
            } catch (const std::system_error& e) {
                throw std::runtime_error(std::string("Cannot start a worker process: ") + e.what());
            }
            child.CloseRequests();
            slotBusy[static_cast<std::size_t>(slot)] = true;
            running.push_back(TRunning{task, slot, std::move(child), DeadlineIn(limit), {}});
            ++next;
        }
        std::vector<pollfd> polls;
        for (const TRunning& r : running)
            polls.push_back(pollfd{r.Child.Answers(), POLLIN, 0});
        // The 100 ms timeout keeps deadlines and Stalled checked while no child writes. After
        // EINTR the pass skips reading but still checks them.
        const int ready = ::poll(polls.data(), polls.size(), 100);
        if (ready < 0 && errno != EINTR)
            throw std::runtime_error(std::string("Cannot wait for the workers: ") +
                                     std::strerror(errno));
        const auto now = std::chrono::steady_clock::now();
        // Going backwards, erasing entry i shifts only entries already handled, so polls[i] still
        // belongs to running[i].
        for (std::size_t i = running.size(); i-- > 0;) {
            TRunning& r = running[i];
            bool ended = false;
            if (ready > 0 && polls[i].revents != 0)
                ended = !ReadAvailable(r.Child.Answers(), r.Bytes);
            std::optional<TChildEnd> end;
            // A child that closes its pipe 0.2 seconds before its deadline still gets a full
            // second to exit.
            if (ended) {
                // Its answers are complete; it ends now, or within its limit.
                end = r.Child.Wait(std::max(r.Deadline, DeadlineIn(std::chrono::seconds(1))));
            } else if (now > r.Deadline || (Stalled && Stalled(r.Task))) {
                r.Child.Kill();
                end = TChildEnd{TChildEnd::TimedOut, 0};
            } else {
                continue;
            }
            // Built before the erase, which invalidates r; Done comes last, when slot and list
            // already agree.
            const TForkedOutcome outcome =
                OutcomeOf(r, *end, cpus[static_cast<std::size_t>(r.Slot)]);
            slotBusy[static_cast<std::size_t>(r.Slot)] = false;
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
            Done(outcome);
        }
    }
}
