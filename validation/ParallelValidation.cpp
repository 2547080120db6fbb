#include "ParallelValidation.h"

#include "Catalogue.h"
#include "OwnRoutines.h"
#include "SuiteVerdict.h"
#include "ValidationSuite.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <stdexcept>
#include <string_view>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

extern char** environ;

const char* const ValidationWorkerSwitch = "--validation-worker";

namespace {

using TClock = std::chrono::steady_clock;

[[noreturn]] void RaiseSystemError(const char* What) {
    throw std::system_error(errno, std::generic_category(), What);
}

void WriteAll(int Fd, std::string_view Text) {
    while (!Text.empty()) {
        const ssize_t n = ::write(Fd, Text.data(), Text.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return; // a closed standard error or a dead worker: nothing more can be done
        }
        Text.remove_prefix(static_cast<std::size_t>(n));
    }
}

// One line of the answer protocol: index, P or F, the failed test and the message, separated
// by tabs; the message loses tabs and line ends so the line stays one line.
std::string FormatVerdictLine(const TWorkerVerdict& Verdict) {
    std::string message = Verdict.Message;
    std::replace_if(
        message.begin(), message.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; },
        ' ');
    return std::to_string(Verdict.Index) + '\t' + (Verdict.Passed ? 'P' : 'F') + '\t' +
           std::to_string(Verdict.FailedTest) + '\t' + message + '\n';
}

std::optional<TWorkerVerdict> ParseVerdictLine(const std::string& Line) {
    TWorkerVerdict verdict;
    const auto t1 = Line.find('\t');
    const auto t2 = t1 == std::string::npos ? t1 : Line.find('\t', t1 + 1);
    const auto t3 = t2 == std::string::npos ? t2 : Line.find('\t', t2 + 1);
    if (t3 == std::string::npos || t2 != t1 + 2)
        return std::nullopt;
    try {
        verdict.Index = std::stoi(Line.substr(0, t1));
        verdict.FailedTest = std::stoi(Line.substr(t2 + 1, t3 - t2 - 1));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const char flag = Line[t1 + 1];
    if (flag != 'P' && flag != 'F')
        return std::nullopt;
    verdict.Passed = flag == 'P';
    verdict.Message = Line.substr(t3 + 1);
    return verdict;
}

struct TWorker {
    pid_t Pid = -1;
    int In = -1;  // the worker's standard input
    int Out = -1; // its answers
    int Err = -1; // its standard error
    std::string OutBuffer, ErrBuffer;
    std::optional<std::size_t> Assigned; // position in the caller's list of indices
    TClock::time_point AssignedAt;
};

void CloseFd(int& Fd) {
    if (Fd >= 0)
        ::close(Fd);
    Fd = -1;
}

TWorker StartWorker(const TWorkerCommand& Command) {
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0)
        RaiseSystemError("pipe");
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]), ::close(in[1]);
        RaiseSystemError("pipe");
    }
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(in[0]), ::close(in[1]), ::close(out[0]), ::close(out[1]);
        RaiseSystemError("pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(Command.Program.c_str()));
    for (const std::string& a : Command.Arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // The worker starts with the default signal dispositions and an empty mask, whatever this
    // process has ignored or blocked.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int rc =
        ::posix_spawn(&pid, Command.Program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(in[0]), ::close(out[1]), ::close(err[1]);
    if (rc != 0) {
        ::close(in[1]), ::close(out[0]), ::close(err[0]);
        errno = rc;
        RaiseSystemError(("cannot start the validation worker " + Command.Program).c_str());
    }
    TWorker worker;
    worker.Pid = pid;
    worker.In = in[1];
    worker.Out = out[0];
    worker.Err = err[0];
    ::fcntl(worker.Out, F_SETFL, O_NONBLOCK);
    ::fcntl(worker.Err, F_SETFL, O_NONBLOCK);
    return worker;
}

// Reads what is there without blocking; false once the pipe has ended.
bool Drain(int Fd, std::string& Buffer) {
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(Fd, chunk, sizeof chunk);
        if (n > 0) {
            Buffer.append(chunk, static_cast<std::size_t>(n));
            continue;
        }
        if (n == 0)
            return false;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

void PassOnStandardError(TWorker& Worker) {
    if (Worker.Err >= 0)
        Drain(Worker.Err, Worker.ErrBuffer);
    WriteAll(2, Worker.ErrBuffer);
    Worker.ErrBuffer.clear();
}

std::string EndText(int Status) {
    if (WIFSIGNALED(Status))
        return std::string("signal ") + std::to_string(WTERMSIG(Status)) + " (" +
               ::strsignal(WTERMSIG(Status)) + ")";
    if (WIFEXITED(Status))
        return "exit code " + std::to_string(WEXITSTATUS(Status));
    return "status " + std::to_string(Status);
}

// Ends a worker (killing it when Kill) and returns how it ended.
std::string StopWorker(TWorker& Worker, bool Kill) {
    CloseFd(Worker.In);
    if (Kill)
        ::kill(Worker.Pid, SIGKILL);
    int status = 0;
    while (::waitpid(Worker.Pid, &status, 0) < 0 && errno == EINTR) {
    }
    PassOnStandardError(Worker);
    CloseFd(Worker.Out);
    CloseFd(Worker.Err);
    Worker.Pid = -1;
    return EndText(status);
}

// Blocks SIGPIPE for the calling thread while workers run, so that writing to a worker that
// has just died fails with EPIPE instead of ending this process; a SIGPIPE raised meanwhile is
// taken back before the old mask returns.
class TSigPipeBlock {
public:
    TSigPipeBlock() {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, &Old);
    }
    ~TSigPipeBlock() {
        if (!sigismember(&Old, SIGPIPE)) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            const timespec zero{0, 0};
            while (sigtimedwait(&pipe, nullptr, &zero) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &Old, nullptr);
    }

private:
    sigset_t Old;
};

} // namespace

TWorkerCommand SelfWorkerCommand(std::vector<std::string> ExtraArguments) {
    TWorkerCommand command{"/proc/self/exe", {ValidationWorkerSwitch}};
    for (std::string& a : ExtraArguments)
        command.Arguments.push_back(std::move(a));
    return command;
}

unsigned ValidationJobs(unsigned Entries, unsigned Requested) {
    unsigned jobs = Requested;
    if (jobs == 0) {
        if (const char* text = std::getenv("MERIDIAN_JOBS"); text && *text) {
            char* end = nullptr;
            const long value = std::strtol(text, &end, 10);
            if (*end == '\0' && value > 0)
                jobs = static_cast<unsigned>(value);
        }
    }
    if (jobs == 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        jobs = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    }
    return std::max(1u, std::min(jobs, Entries));
}

unsigned ValidationJobs(unsigned Entries) {
    return ValidationJobs(Entries, 0);
}

void ValidateInWorkers(const TWorkerCommand& Command, const std::vector<int>& Indices,
                       unsigned Jobs, std::chrono::milliseconds EntryLimit,
                       const std::function<void(const TWorkerVerdict&)>& InOrder,
                       const std::function<void()>& Idle) {
    if (Indices.empty())
        return;
    const TSigPipeBlock sigPipeBlock;

    std::vector<std::optional<TWorkerVerdict>> verdicts(Indices.size());
    std::deque<std::size_t> pending;
    for (std::size_t i = 0; i < Indices.size(); ++i)
        pending.push_back(i);
    std::size_t delivered = 0;
    std::vector<TWorker> workers;

    auto stopAll = [&] {
        for (TWorker& w : workers)
            if (w.Pid >= 0)
                StopWorker(w, true);
    };
    auto fail = [&](std::size_t Position, std::string Message) {
        verdicts[Position] = TWorkerVerdict{Indices[Position], false, 0, std::move(Message)};
    };
    auto assign = [&](TWorker& Worker) {
        while (!pending.empty()) {
            const std::size_t position = pending.front();
            pending.pop_front();
            Worker.Assigned = position;
            Worker.AssignedAt = TClock::now();
            const std::string line = std::to_string(Indices[position]) + '\n';
            WriteAll(Worker.In, line);
            return;
        }
        Worker.Assigned.reset();
        CloseFd(Worker.In); // no more work: the worker ends at the end of its input
    };
    // A worker that ended or had to be ended: its entry fails and a new worker carries on.
    auto replace = [&](TWorker& Worker, bool Kill, const std::string& Why) {
        const std::string how = StopWorker(Worker, Kill);
        if (Worker.Assigned)
            fail(*Worker.Assigned, Why.empty() ? "worker ended: " + how : Why);
        Worker.Assigned.reset();
        if (!pending.empty()) {
            Worker = StartWorker(Command);
            assign(Worker);
        }
    };

    try {
        const unsigned count = std::max(1u, std::min<unsigned>(Jobs, Indices.size()));
        for (unsigned i = 0; i < count; ++i) {
            workers.push_back(StartWorker(Command));
            assign(workers.back());
        }
        while (delivered < Indices.size()) {
            std::vector<pollfd> fds;
            for (const TWorker& w : workers) {
                if (w.Pid < 0)
                    continue;
                fds.push_back({w.Out, POLLIN, 0});
                if (w.Err >= 0)
                    fds.push_back({w.Err, POLLIN, 0});
            }
            if (!fds.empty() && ::poll(fds.data(), fds.size(), 100) < 0 && errno != EINTR)
                RaiseSystemError("poll");

            for (TWorker& w : workers) {
                if (w.Pid < 0)
                    continue;
                if (w.Err >= 0 && !Drain(w.Err, w.ErrBuffer))
                    CloseFd(w.Err);
                const bool open = Drain(w.Out, w.OutBuffer);
                for (std::size_t end; (end = w.OutBuffer.find('\n')) != std::string::npos;) {
                    const std::string line = w.OutBuffer.substr(0, end);
                    w.OutBuffer.erase(0, end + 1);
                    const auto verdict = ParseVerdictLine(line);
                    if (!w.Assigned)
                        continue; // an answer nobody asked for is ignored
                    const std::size_t position = *w.Assigned;
                    if (verdict && verdict->Index == Indices[position])
                        verdicts[position] = *verdict;
                    else
                        fail(position, "unreadable answer from the validation worker");
                    PassOnStandardError(w);
                    assign(w);
                }
                if (!open) {
                    replace(w, false, "");
                } else if (w.Assigned && TClock::now() - w.AssignedAt > EntryLimit) {
                    replace(w, true,
                            "did not finish within " +
                                std::to_string(
                                    std::chrono::duration_cast<std::chrono::seconds>(EntryLimit)
                                        .count()) +
                                " seconds");
                }
            }
            while (delivered < Indices.size() && verdicts[delivered]) {
                InOrder(*verdicts[delivered]);
                ++delivered;
            }
            if (Idle)
                Idle();
        }
        for (TWorker& w : workers)
            if (w.Pid >= 0)
                StopWorker(w, false);
    } catch (...) {
        stopAll();
        throw;
    }
}

int RunValidationWorker(const std::function<TWorkerVerdict(int Index)>& Validate) {
    const int answers = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
    if (answers < 0)
        return 3;
    ::dup2(2, 1);
    std::string input;
    char chunk[256];
    for (;;) {
        const ssize_t n = ::read(0, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        input.append(chunk, static_cast<std::size_t>(n));
        for (std::size_t end; (end = input.find('\n')) != std::string::npos;) {
            const std::string line = input.substr(0, end);
            input.erase(0, end + 1);
            char* last = nullptr;
            const long index = std::strtol(line.c_str(), &last, 10);
            if (line.empty() || *last != '\0')
                return 2;
            TWorkerVerdict verdict;
            try {
                verdict = Validate(static_cast<int>(index));
            } catch (const std::exception& e) {
                verdict = TWorkerVerdict{};
                verdict.Message = e.what();
            }
            verdict.Index = static_cast<int>(index);
            WriteAll(answers, FormatVerdictLine(verdict));
        }
    }
    return 0;
}

TWorkerVerdict ValidateCatalogueEntry(int Index) {
    TWorkerVerdict verdict;
    verdict.Index = Index;
    try {
        SelectEntry(Index);
        const TSuiteVerdict suite = ValidateWithReason();
        verdict.Passed = suite.Passed;
        verdict.FailedTest = suite.FailedTest;
        verdict.Message = suite.Message;
    } catch (const std::exception& e) {
        verdict.Message = e.what();
    }
    return verdict;
}
