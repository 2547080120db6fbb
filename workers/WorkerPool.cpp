#include "workers/WorkerPool.h"

#include "candidates/Entry.h"
#include "candidates/OwnRoutines.h"
#include "platform/ProcessHelper.h"
#include "platform/WallLimit.h"
#include "workers/EntryWorker.h"
#include "workers/WorkerRecords.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <system_error>
#include <unistd.h>

namespace {

using TClock = std::chrono::steady_clock;
using TKind = TPoolOutcome::TKind;

[[noreturn]] void RaiseSystemError(const char* What) {
    throw std::system_error(errno, std::generic_category(), What);
}

// A worker's answer for one entry is one record: the index, then the job's answer.
constexpr std::int32_t PoolAnswerRecord = 1;

std::string FormatAnswer(std::int32_t Index, const std::string& Answer) {
    TRecordFrames frames;
    frames.Add(PoolAnswerRecord,
               {std::string(reinterpret_cast<const char*>(&Index), sizeof Index), Answer});
    return frames.Bytes();
}

std::optional<TPoolOutcome> ParseAnswer(const TFrame& Frame) {
    std::int32_t index = 0;
    if (Frame.Kind != PoolAnswerRecord || Frame.Bytes.size() < sizeof index)
        return std::nullopt;
    std::memcpy(&index, Frame.Bytes.data(), sizeof index);
    return TPoolOutcome{index, TKind::Answered, Frame.Bytes.substr(sizeof index), 0};
}

struct TWorker {
    TChild Child;
    std::string OutBuffer, ErrBuffer;
    std::optional<std::size_t> Assigned; // position in the caller's list of indices
    TClock::time_point AssignedAt;
    int Done = 0;       // entries answered
    bool Alone = false; // works on one own routine and nothing else
    // The own routine's answer, held until the worker has ended as a worker should.
    std::optional<TPoolOutcome> Held;
    std::size_t HeldPosition = 0;
    TClock::time_point HeldSince;
    // Where the parent confirms what the worker claims, for a job that checks (TPoolJob::Prepare).
    std::unique_ptr<TConfirmationArea> Area;
};

TWorker StartWorker(const TPoolJob& Job) {
    TWorker worker;
    // Any worker may take an own routine: each gets namespaces of its own then.
    TChildOptions options;
    options.Namespaces = OwnRoutineWorkersConfined();
    if (Job.Prepare) {
        try {
            worker.Area = std::make_unique<TConfirmationArea>();
            options.SharedMemory = worker.Area->Descriptor();
        } catch (const std::system_error& e) {
            if (e.code().value() != EFBIG)
                throw;
        }
    }
    worker.Child = StartChild(Job.Command, options);
    return worker;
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

void RunInWorkerPool(const TPoolJob& Job, const std::vector<int>& Indices, unsigned Jobs,
                     std::chrono::milliseconds EntryLimit,
                     const std::function<void(const TPoolOutcome&)>& InOrder,
                     const std::function<void()>& Idle) {
    if (Indices.empty())
        return;
    const TSigPipeBlock sigPipeBlock;

    std::vector<std::optional<TPoolOutcome>> outcomes(Indices.size());
    std::deque<std::size_t> pending;
    for (std::size_t i = 0; i < Indices.size(); ++i)
        pending.push_back(i);
    std::size_t delivered = 0;
    std::vector<bool> triedAgain(Indices.size(), false);
    std::vector<TWorker> workers;
    const auto limitSeconds = std::chrono::duration_cast<std::chrono::seconds>(EntryLimit);

    auto fail = [&](std::size_t Position, std::string Message) {
        outcomes[Position] = TPoolOutcome{Indices[Position], TKind::Failed, std::move(Message), 0};
    };
    // An own routine whose loading already misbehaved is not loaded again.
    for (std::size_t i = 0; i < Indices.size(); ++i)
        if (EntryAt(Indices[i]).IsOwn() &&
            !OwnRoutines()[static_cast<std::size_t>(Indices[i] - CatalogueCount)]
                 .LoadFailure.empty())
            fail(i,
                 OwnRoutines()[static_cast<std::size_t>(Indices[i] - CatalogueCount)].LoadFailure);
    pending.erase(
        std::remove_if(pending.begin(), pending.end(),
                       [&](std::size_t Position) { return outcomes[Position].has_value(); }),
        pending.end());

    auto stopAll = [&] {
        for (TWorker& w : workers)
            if (w.Child.Running())
                StopWorker(w, true, TClock::now());
    };
    // An own routine's code is loaded only in a worker that does it alone: a worker that has
    // done other entries is retired first (it ends, and a fresh one takes the routine).
    auto assign = [&](TWorker& Worker) {
        Worker.Assigned.reset();
        if (!pending.empty() && !Worker.Alone) {
            const std::size_t position = pending.front();
            const bool own = EntryAt(Indices[position]).IsOwn();
            if (!own || Worker.Done == 0) {
                pending.pop_front();
                Worker.Assigned = position;
                Worker.AssignedAt = TClock::now();
                Worker.Alone = own;
                if (Worker.Area)
                    Job.Prepare(*Worker.Area, Indices[position]);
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
    // answer for an own routine counts only if its worker ended with exit code 0.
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
                outcomes[Worker.HeldPosition] = *Worker.Held;
            Worker.Held.reset();
        }
        if (Worker.Assigned) {
            const std::size_t position = *Worker.Assigned;
            const int index = Indices[position];
            if (Why.empty() && !Worker.Alone && !EntryAt(index).IsOwn() &&
                end.Kind == TChildEnd::Signalled) {
                // Ended from outside: the fresh worker started below takes the entry first.
                if (!triedAgain[position]) {
                    triedAgain[position] = true;
                    pending.push_front(position);
                } else {
                    outcomes[position] = TPoolOutcome{index, TKind::NotJudged, "", end.Code};
                }
            } else {
                fail(position, !Why.empty()   ? Why
                               : Worker.Alone ? EndedItsProcess(index, end.Text())
                                              : "worker ended: " + end.Text());
            }
        }
        Worker.Assigned.reset();
        if (!pending.empty()) {
            Worker = StartWorker(Job);
            assign(Worker);
        }
    };
    const std::string overLimit = "did not return within " + WallLimitText(limitSeconds);

    try {
        const unsigned count = std::max(1u, std::min<unsigned>(Jobs, Indices.size()));
        for (unsigned i = 0; i < count; ++i) {
            workers.push_back(StartWorker(Job));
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
                // Held until the entry's answer, so that one entry's lines stand together; a
                // confined worker's supervisor lets at most WorkerErrorsCap bytes through.
                if (w.Child.Errors() >= 0 && !ReadAvailable(w.Child.Errors(), w.ErrBuffer))
                    w.Child.CloseErrors();
                const bool open = ReadAvailable(w.Child.Answers(), w.OutBuffer);
                for (TFrame frame; TakeFrame(w.OutBuffer, frame);) {
                    if (!w.Assigned)
                        continue; // an answer nobody asked for is ignored
                    std::optional<TPoolOutcome> answer = ParseAnswer(frame);
                    const std::size_t position = *w.Assigned;
                    ++w.Done;
                    if (answer && answer->Index == Indices[position] &&
                        (!Job.Readable || Job.Readable(answer->Text))) {
                        if (Job.Confirm)
                            answer->Text = Job.Confirm(w.Area.get(), answer->Index, answer->Text);
                        if (w.Alone) {
                            w.Held = *answer;
                            w.HeldPosition = position;
                            w.HeldSince = TClock::now();
                            w.Assigned.reset();
                        } else {
                            outcomes[position] = *answer;
                        }
                    } else {
                        fail(position, "unreadable answer from the " + Job.Name);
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
            while (delivered < Indices.size() && outcomes[delivered]) {
                InOrder(*outcomes[delivered]);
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

int RunPoolWorker(const TPoolAnswer& Answer) {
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
            const int entry = static_cast<int>(index);
            WriteAll(answers, FormatAnswer(entry, Answer(entry)));
        }
    }
    return 0;
}
