// A pool of worker processes that share out a list of entries.
//
// The workers are processes of the same program, started for the purpose by Command (never a
// fork of a window process), each with its own memory manager, set up as ProcessHelper.h
// describes. A worker reads entry indices, one a line, on ChildRequestFd and answers each with
// one record on ChildAnswerFd (WorkerRecords.h): the index and the job's answer. Answers arrive
// in any order;
// the caller receives them in the order it asked for, each as soon as every answer before it is
// known.
//
// A catalogue entry's code cannot end its worker (its faults are caught there), so a worker that
// dies by a signal while it works on one was ended from outside: the entry is handed once more
// to a fresh worker, and when that worker is ended too the entry is not judged. Any other end
// of a worker costs only the entry it was working on, which fails; a worker that does not answer
// within the entry limit (wall-clock time) is killed and its entry fails; after the last answer,
// a worker that does not end within the limit is killed. Either way a new worker takes over the
// remaining entries. An own routine's code is loaded only in a worker that does that entry alone,
// and its answer counts only once that worker has ended with exit code 0. What a worker writes on
// standard error is passed on whole, one entry's output after another, so reports from several
// workers never interleave.
#pragma once

#include "candidates/ConfirmedCopies.h"
#include "platform/ProcessHelper.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// What became of one entry handed to the pool.
struct TPoolOutcome {
    enum class TKind {
        Answered,  // Text is the job's answer
        Failed,    // Text says why (one line)
        NotJudged, // its workers were ended from outside; Signal is the signal that ended them
    };
    int Index = 0;
    TKind Kind = TKind::Failed;
    std::string Text;
    int Signal = 0;
};

// A pool worker's answer for entry Index.
using TPoolAnswer = std::function<std::string(int Index)>;

struct TPoolJob {
    // Starts one worker: the program and its arguments.
    TChildCommand Command;
    // What the job calls its workers in a failure ("unreadable answer from the <Name>").
    std::string Name = "worker";
    // Whether an answer is one the job can read; an answer it cannot read fails its entry.
    std::function<bool(const std::string& Answer)> Readable;
    // Work this process checks itself (ConfirmedCopies.h): when Prepare is given, every worker
    // shares a confirmation area with this process, Prepare lays out the parent's cases in it
    // for entry Index before the entry is handed to the worker, and Confirm, given a readable
    // answer, returns the answer that stands (a failure in place of a claim the parent cannot
    // confirm). Where this process may not make an area (a file size limit below its size
    // refuses the shared memory its size), the worker runs without one and Confirm is given
    // none: it decides what stands then.
    std::function<void(TConfirmationArea& Area, int Index)> Prepare;
    std::function<std::string(TConfirmationArea* Area, int Index, const std::string& Answer)>
        Confirm;
};

// Hands the entries Indices to Jobs workers of Job. InOrder receives one outcome per index, in
// the order of Indices. Idle, when given, is called about every 100 ms while the run waits for
// its workers (a window repaints there). A worker that cannot be started raises what
// StartChild raises, after the pool's running workers are killed.
void RunInWorkerPool(const TPoolJob& Job, const std::vector<int>& Indices, unsigned Jobs,
                     std::chrono::milliseconds EntryLimit,
                     const std::function<void(const TPoolOutcome&)>& InOrder,
                     const std::function<void()>& Idle = {});

// The worker's side. Maps the confirmation area the parent shares with it, if any
// (MapConfirmationArea), then reads indices from ChildRequestFd until they end and answers each on
// ChildAnswerFd with Answer(Index); standard
// output is standard error (StartChild set it up so), so nothing the job or a routine prints can
// be taken for an answer. Returns the program's exit code (2 for a request that is no index, 3
// when it was not started as a worker).
int RunPoolWorker(const TPoolAnswer& Answer);
