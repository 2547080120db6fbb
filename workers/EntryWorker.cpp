/*
 * Runs one job on one entry in a separate process, so that a routine that crashes or hangs costs
 * the parent a worker and not itself. RunJob starts the worker, writes it a line of index, tab and
 * parameters, and takes back one framed record. RunEntryWorker is the other end: it registers the
 * same candidates, runs the job and answers. The parent accepts an answer when the record is whole
 * and the worker then exits with 0. RegisterOwnRoutines takes the same path with the built-in
 * probe job, whose outcome decides how later jobs treat an own routine.
 */
#include "workers/EntryWorker.h"

#include "candidates/Entry.h"
#include "candidates/OwnRoutines.h"
#include "platform/ProcessHelper.h"
#include "platform/WallLimit.h"
#include "workers/WorkerRecords.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <unistd.h>

const char* const EntryWorkerSwitch = "--entry-worker";

namespace {

constexpr const char* ProbeJob = "probe";

// The answer of the job "probe": "PAGE-OFFSET\tCODE-LENGTH".
std::string Probe(int Index, const std::string&) {
    // Own routines are numbered after the catalogue, so this check also keeps the subtraction
    // below from going negative.
    if (!EntryAt(Index).IsOwn())
        throw std::invalid_argument("entry " + std::to_string(Index) + " is no own routine");
    EntryRoutine(Index); // loads it
    const TOwnRoutine& routine = OwnRoutines()[static_cast<std::size_t>(Index - CatalogueCount)];
    return std::to_string(routine.PageOffset) + '\t' + std::to_string(routine.CodeLength);
}

// An answer is one record: the job's answer, or the job's error.
enum TAnswerKind : std::int32_t { AnswerRecord = 1, ErrorRecord };

std::string Frame(bool Error, const std::string& Text) {
    TRecordFrames frames;
    frames.Add(Error ? ErrorRecord : AnswerRecord, std::vector<std::string>{Text});
    return frames.Bytes();
}

// Reads the request line from the parent (blocking: the parent writes it before anything else).
std::string ReadRequest() {
    std::string line;
    char c;
    // Reading byte by byte leaves whatever follows the newline unread. End of input, a read error
    // or 65536 characters without a newline end the line as well, so the result can be empty or
    // cut off.
    while (line.size() < 65536) {
        const ssize_t n = ::read(ChildRequestFd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n')
            break;
        line += c;
    }
    return line;
}

std::string EntryNameOrIndex(int Index) {
    return Index >= 0 && Index < EntryCount() ? EntryName(Index) : "entry " + std::to_string(Index);
}

} // namespace

std::string EndedItsProcess(int Index, const std::string& End) {
    return EntryNameOrIndex(Index) + " ended its process (" + End + ")";
}

std::string DidNotReturnWithin(int Index, std::chrono::seconds Limit) {
    return EntryNameOrIndex(Index) + " did not return within " + WallLimitText(Limit);
}

int RunEntryWorker(const std::vector<std::string>& Arguments, const TEntryJobs& Jobs) {
    // Without both descriptors there is no channel to the parent, so no job is run. A failed write
    // of the answer at the end gives the same exit code 3.
    if (Arguments.empty() || ::fcntl(ChildRequestFd, F_GETFD) < 0 ||
        ::fcntl(ChildAnswerFd, F_GETFD) < 0)
        return 3;
    const std::string job = Arguments[0];
    std::vector<std::string> rest(Arguments.begin() + 1, Arguments.end());
    try {
        // An own routine's index follows from the order in which it was added, so the arguments
        // have to come in the parent's order for an index to name the same routine in both
        // processes.
        for (const std::string& candidate : TakeCandidateArguments(rest))
            AddOwnRoutine(candidate);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "entry worker: --candidate %s\n", e.what());
        return 2;
    }
    AllowOwnRoutineLoading();
    const bool confirming = MapConfirmationArea();

    const std::string request = ReadRequest();
    const std::size_t tab = request.find('\t');
    char* end = nullptr;
    const long index = std::strtol(request.substr(0, tab).c_str(), &end, 10);
    if (request.empty() || *end != '\0')
        return 2;
    // Only the first tab separates: "7\t16\t2" gives index 7 and the parameters "16\t2", while "7"
    // alone gives empty parameters.
    const std::string parameters = tab == std::string::npos ? "" : request.substr(tab + 1);

    std::string answer;
    bool error = false;
    try {
        // Jobs is searched first, so a job named "probe" in it would take the place of the
        // built-in one.
        const auto found = Jobs.find(job);
        if (found != Jobs.end())
            answer = found->second(static_cast<int>(index), parameters);
        else if (job == ProbeJob)
            answer = Probe(static_cast<int>(index), parameters);
        else
            throw std::invalid_argument("no job " + job);
    } catch (const std::exception& e) {
        answer = e.what();
        error = true;
    }
    // The copies the parent checks before it believes the answer; a fault in them is recorded
    // there for the parent to report.
    if (confirming && !error) {
        // An exception from these calls leaves the answer already obtained as it is.
        try {
            MakeConfirmedCalls(EntryRoutine(static_cast<int>(index)));
        } catch (const std::exception&) {
        }
    }
    // An error answer also ends with 0, because the record's kind carries the error; with another
    // code the parent would report that the entry ended its process.
    return WriteAll(ChildAnswerFd, Frame(error, answer)) ? 0 : 3;
}

namespace {

TEntryJobResult RunJob(const std::string& Job, int Index, const std::string& Parameters,
                       std::chrono::seconds Limit, const std::vector<TCopyCase>* Cases,
                       TConfirmationArea* Shared) {
    // An object whose loading already ended or stalled a worker is not loaded again.
    const TEntry entry = EntryAt(Index);
    // The probe is exempt because its outcome is what sets LoadFailure in the first place.
    if (entry.IsOwn() && Job != ProbeJob) {
        const std::string& failure =
            OwnRoutines()[static_cast<std::size_t>(Index - CatalogueCount)].LoadFailure;
        if (!failure.empty())
            return TEntryJobResult{false, "", failure, false, ""};
    }
    std::vector<std::string> arguments{EntryWorkerSwitch, Job};
    for (std::string& a : OwnRoutineArguments())
        arguments.push_back(std::move(a));
    TChildOptions options;
    options.CaptureErrors = false;
    options.Namespaces = entry.IsOwn() && OwnRoutineWorkersConfined();
    std::unique_ptr<TConfirmationArea> area;
    if (Cases) {
        // This area has to outlive the worker, since Confirm is called on it after the worker's
        // exit. A Shared area belongs to the caller; RunJob lends its descriptor to the worker and
        // leaves the confirming to the caller.
        area = std::make_unique<TConfirmationArea>();
        area->Prepare(*Cases, ConfirmationRandom());
        options.SharedMemory = area->Descriptor();
    } else if (Shared) {
        options.SharedMemory = Shared->Descriptor();
    }
    TChild child = StartChild(SelfChildCommand(arguments), options);
    WriteAll(child.Requests(), std::to_string(Index) + '\t' + Parameters + '\n');
    child.CloseRequests();

    TEntryJobResult result;
    // Header and text share this one deadline, but the wait for the worker's end gets a fresh one.
    // With a limit of 60 seconds, a worker that answers after 50 still has 60 more to exit.
    const TDeadline deadline = DeadlineIn(Limit);
    TRecordHeader header{};
    TReadStatus status = ReadAllBefore(child.Answers(), &header, sizeof header, deadline);
    bool whole = false;
    bool error = false;
    // The length is checked before the resize, so a damaged header cannot ask for 268435456 bytes
    // or more. A refused header leaves status at Done and whole at false, which leads to the wait
    // for the worker's end below and not to the timeout branch.
    if (status == TReadStatus::Done &&
        (header.Kind == AnswerRecord || header.Kind == ErrorRecord) && header.Length < (1u << 28)) {
        error = header.Kind == ErrorRecord;
        result.Answer.resize(header.Length);
        status = ReadAllBefore(child.Answers(), result.Answer.data(), header.Length, deadline);
        whole = status == TReadStatus::Done;
    }
    if (!whole) {
        result.Answer.clear();
        if (status == TReadStatus::TimedOut) {
            child.Kill();
            result.Failure = DidNotReturnWithin(Index, Limit);
            return result;
        }
        const TChildEnd end = child.Wait(DeadlineIn(Limit));
        // No whole answer: the entry's code ended the worker (exit code 0 included) or stalled.
        result.Failure = end.Kind == TChildEnd::TimedOut ? DidNotReturnWithin(Index, Limit)
                                                         : EndedItsProcess(Index, end.Text());
        return result;
    }
    // The answer is whole; it counts once the worker has ended as a worker does.
    const TChildEnd end = child.Wait(DeadlineIn(Limit));
    if (end.Kind == TChildEnd::TimedOut) {
        result.Failure = EntryNameOrIndex(Index) + " did not end its process within " +
                         WallLimitText(Limit) + " after its run";
    } else if (!end.ExitedWith(0)) {
        result.Failure = EndedItsProcess(Index, end.Text());
    } else if (error) {
        // Reached only after exit code 0, so JobError means that the job reported an exception, as
        // opposed to a worker that crashed or stalled.
        result.Failure = result.Answer;
        result.JobError = true;
    } else {
        result.Completed = true;
        if (area) {
            const std::string reason = area->Confirm();
            if (!reason.empty())
                result.Unconfirmed = EntryNameOrIndex(Index) + ' ' + reason;
        }
        return result;
    }
    // The failures above come after a whole record was read, so its text is dropped here; Answer
    // is filled only when Completed is true.
    result.Answer.clear();
    return result;
}

} // namespace

TEntryJobResult RunEntryJob(const std::string& Job, int Index, const std::string& Parameters,
                            std::chrono::seconds Limit) {
    return RunJob(Job, Index, Parameters, Limit, nullptr, nullptr);
}

TEntryJobResult RunEntryJob(const std::string& Job, int Index, const std::string& Parameters) {
    return RunEntryJob(Job, Index, Parameters, EntryWallLimit());
}

TEntryJobResult RunConfirmedEntryJob(const std::string& Job, int Index,
                                     const std::vector<TCopyCase>& Cases,
                                     const std::string& Parameters) {
    return RunJob(Job, Index, Parameters, EntryWallLimit(), &Cases, nullptr);
}

TEntryJobResult RunEntryJobSharing(const std::string& Job, int Index, TConfirmationArea& Area,
                                   const std::string& Parameters) {
    return RunJob(Job, Index, Parameters, EntryWallLimit(), nullptr, &Area);
}

void RegisterOwnRoutines(const std::vector<std::string>& Arguments) {
    for (const std::string& argument : Arguments) {
        AddOwnRoutine(argument);
        // The new routine is the last entry, and the probe's worker receives it through
        // OwnRoutineArguments, so it has to be added before it can be probed.
        const int index = EntryCount() - 1;
        TEntryJobResult probe = RunEntryJob(ProbeJob, index);
        if (probe.Completed) {
            const std::size_t tab = probe.Answer.find('\t');
            // For the answer "4096\t37" the first strtoul stops at the tab and gives offset 4096,
            // and the second starts behind it and gives length 37.
            SetOwnRoutinePlacement(
                index, static_cast<std::uint32_t>(std::strtoul(probe.Answer.c_str(), nullptr, 10)),
                tab == std::string::npos ? 0
                                         : static_cast<std::uint32_t>(std::strtoul(
                                               probe.Answer.c_str() + tab + 1, nullptr, 10)));
            continue;
        }
        // A job error rejects the argument and ends the registration, with the routines added so
        // far still registered. A crash or stall while loading keeps the entry and stores the
        // reason, which RunJob then returns for later jobs without starting a worker.
        if (probe.JobError)
            throw EOwnRoutineError(probe.Failure);
        SetOwnRoutineLoadFailure(index, probe.Failure);
    }
}
