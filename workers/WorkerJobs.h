// How many workers a run uses, worked out in one place for every kind of worker: the number the
// caller was given, else MERIDIAN_JOBS (JobsFromEnvironment: a malformed value counts as unset
// here, the programs refuse it as wrong usage before they get this far), else a default; then
// bounded by what the kind of worker allows.
#pragma once

#include "platform/JobCount.h" // AffinityCpus, JobsFromEnvironment

// Workers for validating Entries entries: the default is the number of CPUs of the process's
// affinity set; never more than Entries and never less than 1. 1 means: validate in this
// process, one entry after another.
unsigned ValidationJobs(unsigned Entries);
// The same with a number given by the caller (0 = not given, as if MERIDIAN_JOBS were unset).
unsigned ValidationJobs(unsigned Entries, unsigned Requested);

// Concurrent measuring workers: Requested when positive, else MERIDIAN_JOBS, else Default; never
// more than the CPUs of the affinity set (each worker owns one) and never less than 1.
int MeasuringJobs(int Requested, int Default);
