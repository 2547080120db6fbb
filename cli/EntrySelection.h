// The entries a run covers: the catalogue and the own routines given with --candidate, narrowed
// by --filter.
#pragma once

#include "CliReport.h"

#include <functional>
#include <string>
#include <vector>

struct TRun;

// Loads every FILE.so[:SYMBOL]; one that cannot be used raises EUsageError naming it.
void LoadCandidates(const std::vector<std::string>& Arguments);

// The indexes of the entries whose names contain a match of Filter (ECMAScript syntax, as
// Google Benchmark's filter), in entry order; every entry for an empty filter. A filter that is
// no regular expression, or that matches no entry, raises EUsageError.
std::vector<int> SelectEntries(const std::string& Filter);

// Runs Body(Index, Number) for the run's entries in order, Number counting from 1, each after
// its progress line and followed by Run.EntryDone(); true when Body returned true for every
// entry.
bool ForEachEntry(TRun& Run, const std::function<bool(int Index, int Number)>& Body);

// The fields every record of an entry begins with: index, name, alignment digit.
TJson EntryRecord(int Index);
// The name and the alignment digit, each followed by a tab: how every result line begins.
std::string EntryLineStart(int Index);

// Text as one field of a tab-separated line: tabs and line breaks become blanks.
std::string LineField(const std::string& Text);

// One entry's verdict: its text line (name, digit, LineVerdict) and its record (index, name,
// alignment, verdict, FailingKey with Failing, message; the last two null when it passed).
void AddVerdict(TReport& Report, int Index, bool Passed, const std::string& LineVerdict,
                const char* Verdict, const char* FailingKey, const TJson& Failing,
                const std::string& Message);
