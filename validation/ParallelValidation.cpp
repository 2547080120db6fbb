#include "validation/ParallelValidation.h"

#include "candidates/Catalogue.h"
#include "candidates/ConfirmedCopies.h"
#include "candidates/EntryWorker.h"
#include "candidates/OwnRoutines.h"
#include "platform/JobCount.h"
#include "platform/ProcessHelper.h"
#include "platform/WallLimit.h"
#include "validation/ConfirmationSamples.h"
#include "validation/SuiteVerdict.h"
#include "validation/ValidationSuite.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string_view>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

const char* const ValidationWorkerSwitch = "--validation-worker";

namespace {

using TClock = std::chrono::steady_clock;

[[noreturn]] void RaiseSystemError(const char* What) {
    throw std::system_error(errno, std::generic_category(), What);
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
    TChild Child;
    std::string OutBuffer, ErrBuffer;
    std::optional<std::size_t> Assigned; // position in the caller's list of indices
    TClock::time_point AssignedAt;
    int Done = 0;       // entries answered
    bool Alone = false; // validates one own routine and nothing else
    // The own routine's verdict, held until the worker has ended as a worker should.
    std::optional<TWorkerVerdict> Held;
    std::size_t HeldPosition = 0;
    TClock::time_point HeldSince;
    // Where the parent confirms the copies behind a "Passed" (ConfirmedCopies.h).
    std::unique_ptr<TConfirmationArea> Area;
};

TWorker StartWorker(const TWorkerCommand& Command) {
    TWorker worker;
    worker.Area = std::make_unique<TConfirmationArea>();
    // Any worker may take an own routine: each gets namespaces of its own then.
    TChildOptions options;
    options.Namespaces = OwnRoutineWorkersConfined();
    options.SharedMemory = worker.Area->Descriptor();
    worker.Child = StartChild(Command, options);
    return worker;
}

// A "Passed" stands only when the parent finds the copies of its own cases made, after they were
// laid out for this entry.
void ConfirmVerdict(const TWorker& Worker, TWorkerVerdict& Verdict) {
    if (!Verdict.Passed)
        return;
    const std::string reason = Worker.Area->Confirm();
    if (reason.empty())
        return;
    Verdict.Passed = false;
    Verdict.FailedTest = 0;
    Verdict.Message = EntryName(Verdict.Index) + ' ' + reason;
}

void PassOnStandardError(TWorker& Worker) {
    if (Worker.Child.Errors() >= 0)
        ReadAvailable(Worker.Child.Errors(), Worker.ErrBuffer);
    WriteAll(2, Worker.ErrBuffer);
    Worker.ErrBuffer.clear();
}

// Ends a worker (killing it when Kill, else waiting for it until Deadline) and returns how it
// ended.
TChildEnd StopWorker(TWorker& Worker, bool Kill, TDeadline Deadline) {
    Worker.Child.CloseRequests();
    const TChildEnd end = Kill ? Worker.Child.Kill() : Worker.Child.Wait(Deadline);
    PassOnStandardError(Worker);
    Worker.Child.CloseAnswers();
    Worker.Child.CloseErrors();
    return end;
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

std::string NotJudgedMessage(int Signal) {
    return "not judged: its worker was ended by signal " + std::to_string(Signal) + " from outside";
}

TWorkerCommand SelfWorkerCommand(std::vector<std::string> ExtraArguments) {
    ExtraArguments.insert(ExtraArguments.begin(), ValidationWorkerSwitch);
    return SelfChildCommand(std::move(ExtraArguments));
}

unsigned ValidationJobs(unsigned Entries, unsigned Requested) {
    unsigned jobs = Requested;
    if (jobs == 0)
        jobs = JobsFromEnvironment().Jobs;
    if (jobs == 0)
        jobs = static_cast<unsigned>(AffinityCpus().size());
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
    std::vector<bool> triedAgain(Indices.size(), false);
    std::vector<TWorker> workers;
    const auto limitSeconds = std::chrono::duration_cast<std::chrono::seconds>(EntryLimit);

    // An own routine whose loading already misbehaved is not loaded again.
    for (std::size_t i = 0; i < Indices.size(); ++i)
        if (IsOwnRoutine(Indices[i]) &&
            !OwnRoutines()[static_cast<std::size_t>(Indices[i] - CatalogueCount)]
                 .LoadFailure.empty())
            verdicts[i] = TWorkerVerdict{
                Indices[i], false, 0,
                OwnRoutines()[static_cast<std::size_t>(Indices[i] - CatalogueCount)].LoadFailure};
    pending.erase(
        std::remove_if(pending.begin(), pending.end(),
                       [&](std::size_t Position) { return verdicts[Position].has_value(); }),
        pending.end());

    auto stopAll = [&] {
        for (TWorker& w : workers)
            if (w.Child.Running())
                StopWorker(w, true, TClock::now());
    };
    auto fail = [&](std::size_t Position, std::string Message) {
        verdicts[Position] = TWorkerVerdict{Indices[Position], false, 0, std::move(Message)};
    };
    // An own routine's code is loaded only in a worker that validates it alone: a worker that
    // has done other entries is retired first (it ends, and a fresh one takes the routine).
    auto assign = [&](TWorker& Worker) {
        Worker.Assigned.reset();
        if (!pending.empty() && !Worker.Alone) {
            const std::size_t position = pending.front();
            const bool own = IsOwnRoutine(Indices[position]);
            if (!own || Worker.Done == 0) {
                pending.pop_front();
                Worker.Assigned = position;
                Worker.AssignedAt = TClock::now();
                Worker.Alone = own;
                Worker.Area->Prepare(SuiteConfirmationSample(ConfirmationRandom()),
                                     ConfirmationRandom());
                const std::string line = std::to_string(Indices[position]) + '\n';
                WriteAll(Worker.Child.Requests(), line);
                if (own)
                    Worker.Child.CloseRequests();
                return;
            }
        }
        Worker.Child.CloseRequests(); // no more work: the worker ends at the end of its input
    };
    // A worker that ended or had to be ended: its entry fails and a new worker carries on. The
    // verdict of an own routine counts only if its worker ended with exit code 0.
    auto replace = [&](TWorker& Worker, bool Kill, const std::string& Why) {
        const TChildEnd end = StopWorker(Worker, Kill, TClock::now() + EntryLimit);
        if (Worker.Held) {
            const int index = Worker.Held->Index;
            if (!Why.empty())
                fail(Worker.HeldPosition, Why);
            else if (end.Kind == TChildEnd::TimedOut)
                fail(Worker.HeldPosition, EntryName(index) + " did not end its process within " +
                                              WallLimitText(limitSeconds) + " after its run");
            else if (!end.ExitedWith(0))
                fail(Worker.HeldPosition, EndedItsProcess(index, end.Text()));
            else
                verdicts[Worker.HeldPosition] = *Worker.Held;
            Worker.Held.reset();
        }
        if (Worker.Assigned) {
            const std::size_t position = *Worker.Assigned;
            const int index = Indices[position];
            if (Why.empty() && !Worker.Alone && !IsOwnRoutine(index) &&
                end.Kind == TChildEnd::Signalled) {
                // Ended from outside: the fresh worker started below takes the entry first.
                if (!triedAgain[position]) {
                    triedAgain[position] = true;
                    pending.push_front(position);
                } else {
                    verdicts[position] =
                        TWorkerVerdict{index, false, 0, NotJudgedMessage(end.Code), true};
                }
            } else {
                fail(position, !Why.empty()   ? Why
                               : Worker.Alone ? EndedItsProcess(index, end.Text())
                                              : "worker ended: " + end.Text());
            }
        }
        Worker.Assigned.reset();
        if (!pending.empty()) {
            Worker = StartWorker(Command);
            assign(Worker);
        }
    };
    const std::string overLimit = "did not return within " + WallLimitText(limitSeconds);

    try {
        const unsigned count = std::max(1u, std::min<unsigned>(Jobs, Indices.size()));
        for (unsigned i = 0; i < count; ++i) {
            workers.push_back(StartWorker(Command));
            assign(workers.back());
        }
        while (delivered < Indices.size()) {
            std::vector<pollfd> fds;
            for (const TWorker& w : workers) {
                if (!w.Child.Running())
                    continue;
                fds.push_back({w.Child.Answers(), POLLIN, 0});
                if (w.Child.Errors() >= 0)
                    fds.push_back({w.Child.Errors(), POLLIN, 0});
            }
            if (!fds.empty() && ::poll(fds.data(), fds.size(), 100) < 0 && errno != EINTR)
                RaiseSystemError("poll");

            for (TWorker& w : workers) {
                if (!w.Child.Running())
                    continue;
                // Held until the entry's verdict, so that one entry's lines stand together; a
                // confined worker's supervisor lets at most WorkerErrorsCap bytes through.
                if (w.Child.Errors() >= 0 && !ReadAvailable(w.Child.Errors(), w.ErrBuffer))
                    w.Child.CloseErrors();
                const bool open = ReadAvailable(w.Child.Answers(), w.OutBuffer);
                for (std::size_t end; (end = w.OutBuffer.find('\n')) != std::string::npos;) {
                    const std::string line = w.OutBuffer.substr(0, end);
                    w.OutBuffer.erase(0, end + 1);
                    auto verdict = ParseVerdictLine(line);
                    if (!w.Assigned)
                        continue; // an answer nobody asked for is ignored
                    const std::size_t position = *w.Assigned;
                    ++w.Done;
                    if (verdict && verdict->Index == Indices[position]) {
                        ConfirmVerdict(w, *verdict);
                        if (w.Alone) {
                            w.Held = *verdict;
                            w.HeldPosition = position;
                            w.HeldSince = TClock::now();
                            w.Assigned.reset();
                        } else {
                            verdicts[position] = *verdict;
                        }
                    } else {
                        fail(position, "unreadable answer from the validation worker");
                    }
                    PassOnStandardError(w);
                    assign(w);
                }
                if (!open)
                    replace(w, false, "");
                else if (w.Assigned && TClock::now() - w.AssignedAt > EntryLimit)
                    replace(w, true,
                            w.Alone ? DidNotReturnWithin(Indices[*w.Assigned], limitSeconds)
                                    : overLimit);
                else if (w.Held && TClock::now() - w.HeldSince > EntryLimit)
                    replace(w, true,
                            EntryName(w.Held->Index) + " did not end its process within " +
                                WallLimitText(limitSeconds) + " after its run");
            }
            while (delivered < Indices.size() && verdicts[delivered]) {
                InOrder(*verdicts[delivered]);
                ++delivered;
            }
            if (Idle)
                Idle();
        }
        // Every answer is in; a worker that does not end within the limit is killed.
        const TDeadline deadline = TClock::now() + EntryLimit;
        for (TWorker& w : workers)
            if (w.Child.Running())
                StopWorker(w, false, deadline);
    } catch (...) {
        stopAll();
        throw;
    }
}

int RunValidationWorker(const std::function<TWorkerVerdict(int Index)>& Validate) {
    // Started by StartChild: requests and answers on descriptors of their own, standard input
    // from /dev/null and standard output on standard error already.
    if (::fcntl(ChildRequestFd, F_GETFD) < 0 || ::fcntl(ChildAnswerFd, F_GETFD) < 0)
        return 3;
    const int answers = ::fcntl(ChildAnswerFd, F_DUPFD_CLOEXEC, ChildAnswerFd + 1);
    const int requests = ::fcntl(ChildRequestFd, F_DUPFD_CLOEXEC, ChildAnswerFd + 1);
    if (answers < 0 || requests < 0)
        return 3;
    ::close(ChildAnswerFd);
    ::close(ChildRequestFd);
    MapConfirmationArea();
    std::string input;
    char chunk[256];
    for (;;) {
        const ssize_t n = ::read(requests, chunk, sizeof chunk);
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
            // The copies the parent checks before it believes a "Passed"; a fault in them is
            // recorded there for the parent to report.
            if (verdict.Passed) {
                try {
                    MakeConfirmedCalls(StrCopyFunction);
                } catch (const std::exception&) {
                }
            }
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
