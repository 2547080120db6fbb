// The core's side of the cross-check: its own scores, and the names of what is measured.
//
// It lives in the same program as the Google Benchmark side on purpose: a candidate's speed
// depends on more of its address than the entry offset modulo 16 that every executable keeps
// (where it lies within a 64-byte line, for one), and that part differs between two
// executables. One program times the same bytes at the same addresses in both harnesses.
#pragma once

#include <vector>

// Entry and name of every catalogue entry, one tab-separated line each.
void PrintBuiltInEntries();

// The processor as the benchmark file's machine header names it.
void PrintMachine();

// SubBenchmark1, 2 and 3 as a benchmark run calls them, for each catalogue index of Entries:
// entry, name and the three scores ("Failed" for a sub-benchmark that raised).
void PrintScores(const std::vector<int>& Entries);
