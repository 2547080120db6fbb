/*
 * Runs tasks in forked child processes, a limited number at once, each pinned to a CPU of its own,
 * and collects what each child writes to its pipe. A single loop forks while slots are free, polls
 * the pipes, kills children past their deadline and, once a pipe reaches its end, reaps the child
 * and hands the outcome to Done in the caller's process. Outcomes therefore arrive in the order
 * the children end, not in task order. An exception out of the loop kills and reaps the children
 * still running before it goes on.
 */
#include "ForkedWorkers.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

// The CPUs this process may run on; never empty, since the code below indexes it and clamps
// against its size. CPU 0 stands in when the mask cannot be read.
std::vector<int> AffinityCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        return {0};
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set))
            cpus.push_back(cpu);
    if (cpus.empty())
        cpus.push_back(0);
    return cpus;
}

// A positive Requested wins, then MERIDIAN_JOBS when its whole text is a positive number, then
// Default. The result stays between 1 and the number of usable CPUs: Requested 0, Default 4 and
// MERIDIAN_JOBS=16 give 8 on 8 CPUs, while "16x" is ignored and gives 4.
int MeasuringJobs(int Requested, int Default) {
    int jobs = Requested;
    if (jobs <= 0) {
        jobs = Default;
        if (const char* text = std::getenv("MERIDIAN_JOBS")) {
            char* end = nullptr;
            const long value = std::strtol(text, &end, 10);
            if (end != text && *end == 0 && value > 0)
                jobs = static_cast<int>(std::min(value, 4096L));
        }
    }
    const int cpus = static_cast<int>(AffinityCpus().size());
    return std::clamp(jobs, 1, cpus);
}

namespace {

using TClock = std::chrono::steady_clock;

struct TRunning {
    int Task;
    int Slot;
    pid_t Pid;
    int Fd;
    TClock::time_point Deadline;
    bool Killed = false;
    std::string Bytes;
};

[[noreturn]] void RunChild(int Task, int Cpu, int Fd,
                           const std::function<void(int Task, int Fd)>& Body) {
    // Ends with the caller, even when the caller is killed.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == 1)
        ::_exit(1);
    ::setpgid(0, 0);
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(Cpu, &set);
    ::sched_setaffinity(0, sizeof set, &set);
    // Standard input reads as empty and standard output goes to standard error, so a task neither
    // waits for the caller's input nor mixes text into its output.
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDIN_FILENO);
        ::close(null);
    }
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    // The caller may be gone; a failed write then ends the child instead of a signal.
    std::signal(SIGPIPE, SIG_IGN);
    Body(Task, Fd);
    ::_exit(0);
}

void Reap(TRunning& Running, TForkedOutcome& Outcome) {
    int status = 0;
    while (::waitpid(Running.Pid, &status, 0) < 0 && errno == EINTR) {
    }
    Outcome.Exited = WIFEXITED(status);
    // ExitCode is also 0 after a signal, so it means something only together with Exited.
    Outcome.ExitCode = Outcome.Exited ? WEXITSTATUS(status) : 0;
    Outcome.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    Outcome.TimedOut = Running.Killed;
}

} // namespace

void RunForkedWorkers(int Count, int Jobs, double LimitSeconds,
                      const std::function<void(int Task, int Fd)>& Body,
                      const std::function<void(const TForkedOutcome&)>& Done) {
    const std::vector<int> cpus = AffinityCpus();
    Jobs = std::clamp(Jobs, 1, static_cast<int>(cpus.size()));
    std::vector<bool> slotBusy(static_cast<std::size_t>(Jobs), false);
    std::vector<TRunning> running;
    int next = 0;
    const auto limit = std::chrono::duration_cast<TClock::duration>(
        std::chrono::duration<double>(std::max(LimitSeconds, 0.001)));
    const auto killAll = [&] {
        for (TRunning& r : running) {
            ::kill(-r.Pid, SIGKILL);
            ::kill(r.Pid, SIGKILL);
            ::close(r.Fd);
            int status;
            while (::waitpid(r.Pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        running.clear();
    };
    try {
        while (next < Count || !running.empty()) {
            while (next < Count && static_cast<int>(running.size()) < Jobs) {
                // Fewer than Jobs children run here and each holds one slot, so a free one is
                // found; the slot picks the CPU, which no other running child is given.
                const int slot = static_cast<int>(
                    std::find(slotBusy.begin(), slotBusy.end(), false) - slotBusy.begin());
                int fds[2];
                if (::pipe2(fds, O_CLOEXEC) != 0)
                    throw std::runtime_error(std::string("Cannot create a worker pipe: ") +
                                             std::strerror(errno));
                const pid_t pid = ::fork();
                if (pid < 0) {
                    // close may overwrite errno before the message is built.
                    const int error = errno;
                    ::close(fds[0]);
                    ::close(fds[1]);
                    throw std::runtime_error(std::string("Cannot start a worker process: ") +
                                             std::strerror(error));
                }
                if (pid == 0) {
                    ::close(fds[0]);
                    RunChild(next, cpus[static_cast<std::size_t>(slot)], fds[1], Body);
                }
                ::setpgid(pid, pid); // as the child does, whichever runs first
                ::close(fds[1]);
                slotBusy[static_cast<std::size_t>(slot)] = true;
                running.push_back(
                    TRunning{next, slot, pid, fds[0], TClock::now() + limit, false, {}});
                ++next;
            }
            std::vector<pollfd> polls;
            for (const TRunning& r : running)
                polls.push_back(pollfd{r.Fd, POLLIN, 0});
            // Waking at least every 100 ms lets deadlines be checked while no child writes.
            const int ready = ::poll(polls.data(), polls.size(), 100);
            if (ready < 0 && errno != EINTR)
                throw std::runtime_error(std::string("Cannot wait for the workers: ") +
                                         std::strerror(errno));
            const TClock::time_point now = TClock::now();
            // Backwards, so that erasing entry i moves only entries already handled and polls[i]
            // still belongs to running[i].
            for (std::size_t i = running.size(); i-- > 0;) {
                TRunning& r = running[i];
                bool ended = false;
                if (ready > 0 && polls[i].revents != 0) {
                    char buffer[65536];
                    const ssize_t n = ::read(r.Fd, buffer, sizeof buffer);
                    if (n > 0)
                        r.Bytes.append(buffer, static_cast<std::size_t>(n));
                    else if (n == 0 || errno != EINTR)
                        ended = true;
                }
                if (!ended && !r.Killed && now > r.Deadline) {
                    ::kill(-r.Pid, SIGKILL);
                    ::kill(r.Pid, SIGKILL);
                    // The killed child stays listed until its pipe reports the end; only then is
                    // it reaped, with TimedOut set from this flag.
                    r.Killed = true;
                }
                if (!ended)
                    continue;
                ::close(r.Fd);
                TForkedOutcome outcome;
                outcome.Task = r.Task;
                outcome.Cpu = cpus[static_cast<std::size_t>(r.Slot)];
                Reap(r, outcome);
                outcome.Bytes = std::move(r.Bytes);
                slotBusy[static_cast<std::size_t>(r.Slot)] = false;
                // Off the list before Done runs: if Done throws, killAll must not close this pipe
                // or wait for this child a second time.
                running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
                Done(outcome);
            }
        }
    } catch (...) {
        killAll();
        throw;
    }
}
