// One entry's work done in a worker process of this program, for what must not run in the
// process that writes files and answers the user: every call of an own routine's code.
//
// The worker is this program started again (ProcessHelper.h: its own process group, standard
// input from /dev/null, standard output on standard error, dying with its parent) with
// EntryWorkerSwitch, the job's name and the own routines' arguments. It reads one request on
// ChildRequestFd (the entry's index and the job's parameters), runs the job, which loads the
// own routine when it first needs it, answers on ChildAnswerFd and ends. The answer counts only
// if it arrives whole and the worker then ends with exit code 0 within the wall-clock limit:
// whatever the routine's code does instead (exit, abort, a signal, blocking, a destructor that
// hangs) costs this entry only and is said in the failure, naming the entry.
#pragma once

#include "candidates/ConfirmedCopies.h"

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

extern const char* const EntryWorkerSwitch; // "--entry-worker"

// A job: the answer for entry Index, from the parameters the caller gave. An exception it
// raises becomes the failure (its message).
using TEntryJob = std::function<std::string(int Index, const std::string& Parameters)>;
using TEntryJobs = std::map<std::string, TEntryJob>;

// The worker's side: Arguments are those after EntryWorkerSwitch. Registers the own routines
// given, allows their loading and runs the job named; returns the exit code. The job "probe"
// is always there: it loads the routine and answers its page offset and code length.
int RunEntryWorker(const std::vector<std::string>& Arguments, const TEntryJobs& Jobs);

struct TEntryJobResult {
    bool Completed = false; // Answer is the job's answer
    std::string Answer;
    // Otherwise why not: the job's own error, or what the process did ("MyStrCopy ended its
    // process (exit code 0)", "MyStrCopy did not return within 300 seconds").
    std::string Failure;
    bool JobError = false; // the failure is the job's own error, the process ended normally
    // For RunConfirmedEntryJob, when Completed: why the parent could not confirm the copies of
    // its cases (the routine's name and the reason, ConfirmedCopies.h), or "".
    std::string Unconfirmed;
};

// Runs Job for entry Index in a worker, waiting at most Limit in wall-clock time (for the
// answer, and again for the worker's end after it). The worker's standard error is this
// process's.
TEntryJobResult RunEntryJob(const std::string& Job, int Index, const std::string& Parameters,
                            std::chrono::seconds Limit);
// The same with the limit of EntryWallLimit().
TEntryJobResult RunEntryJob(const std::string& Job, int Index, const std::string& Parameters = "");
// RunEntryJob with the limit of EntryWallLimit(), the worker sharing memory with this process in
// which it calls the entry's routine on Cases after the job (as many as fit); the parent then
// confirms those copies (Unconfirmed).
TEntryJobResult RunConfirmedEntryJob(const std::string& Job, int Index,
                                     const std::vector<TCopyCase>& Cases,
                                     const std::string& Parameters = "");
// RunEntryJob with the limit of EntryWallLimit(), the worker sharing Area with this process: the
// caller prepares it before and confirms what the worker left there after (Unconfirmed stays
// empty).
TEntryJobResult RunEntryJobSharing(const std::string& Job, int Index, TConfirmationArea& Area,
                                   const std::string& Parameters = "");

// Registers the own routines Arguments name (AddOwnRoutine each) in this, the main process,
// and loads each once in a worker to learn its placement. An argument that names no usable
// routine (no such file or symbol, a symbol of another object) raises EOwnRoutineError; an
// object whose loading ends or stalls the worker stays an entry whose every run fails with
// what it did (TOwnRoutine::LoadFailure).
void RegisterOwnRoutines(const std::vector<std::string>& Arguments);

// The failure message when the process running entry Index ended as End says ("StrCopy ended
// its process (exit code 0)"), and when it ran over Limit.
std::string EndedItsProcess(int Index, const std::string& End);
std::string DidNotReturnWithin(int Index, std::chrono::seconds Limit);
