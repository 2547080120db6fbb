// Measuring one entry in a worker process: the job both programs use for an own routine, whose
// code never runs in the process that writes files and answers the user.
//
// The request gives the passes per repeat, the number of repetitions, whether the worker
// validates the routine first (the suite and the contract check: one that fails is not
// measured) and whether it records the fastest repeat's time; the answer is records
// (WorkerRecords.h): one per repetition, or the validation's failure.
#pragma once

#include "bench/BenchmarkMeasurement.h"
#include "bench/FastestRepeats.h"
#include "workers/WorkerStart.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One measurement of the three sub-benchmarks: the scores and, when recorded, the fastest
// repeat of each in nanoseconds per candidate call (real and CPU time are the same wall-clock
// figure, since the counter is the only clock the measurement reads).
struct TRepetition {
    TBenchmarkResult Result;
    double Nanoseconds[3] = {};
};

// Repetitions measurements of the selected entry, one after another; they stop at the first
// failed one. With Recorder the fastest repeats are recorded (the benchmark data must exist).
std::vector<TRepetition> MeasureRepetitions(unsigned Repetitions, TRepeatRecorder* Recorder);

struct TMeasuringRequest {
    std::uint32_t Runs = 0; // passes per repeat (NoOfRuns)
    unsigned Repetitions = 1;
    bool ValidateFirst = false;
    bool Times = false; // record the fastest repeats
};

struct TMeasuringAnswer {
    // Why the routine may not be measured, when the request asked for its validation and it
    // failed; no repetitions then.
    std::optional<std::string> GateFailure;
    std::vector<TRepetition> Runs;
};

// Why the routine in StrCopyFunction may not be measured: the suite's first failure
// ("Validate16: ..."), else the contract check's first violation ("copies: length 0, ..."); empty
// when it passed both.
std::string MeasuringGateReason();

// The job's work, in the process that calls it: selects entry Index and does what Request asks.
// Messages lose tabs and line ends, so that each stays one line of a report.
TMeasuringAnswer MeasureEntry(int Index, const TMeasuringRequest& Request);

// The answer as the worker sends it, and read back (nothing when it is not whole or readable).
std::string FormatMeasuringAnswer(const TMeasuringAnswer& Answer);
std::optional<TMeasuringAnswer> ReadMeasuringAnswer(const std::string& Bytes);

// The job's name, "benchmark", and this layer's table of worker jobs, holding it.
extern const char* const MeasuringJobName;
const TWorkerJobs& MeasuringWorkerJobs();

struct TMeasuredInWorker {
    bool Completed = false; // Answer holds the worker's answer
    TMeasuringAnswer Answer;
    // Otherwise why not: what the routine's code did to the worker, or "unreadable answer from
    // its worker" (Unreadable: the worker answered and ended as a worker does).
    std::string Failure;
    bool Unreadable = false;
    // When Completed: why the parent refused the worker's answer (the routine's name and the
    // reason, ConfirmedCopies.h and CheckedRepeats.h), also the gate's failure or the message of
    // the one failed repetition left; else "".
    std::string Unconfirmed;
};

// Entry Index measured in a worker as Request says. The worker shares memory with this process
// (ConfirmedCopies.h), and its answer stands only as far as this process confirms it: a
// validation asked first fails (GateFailure) when the copies of the parent's own sample of the
// suite's cases are not made; the repetitions become one failed repetition (Unconfirmed) when a
// timed repeat did not copy the parent's content or a reported time is shorter than this
// process's clock allows.
TMeasuredInWorker MeasureInWorker(int Index, const TMeasuringRequest& Request);
