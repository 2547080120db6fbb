// The entries a run covers: the catalogue and the own routines given with --candidate, narrowed
// by --filter.
#pragma once

#include "cli/CliReport.h"

#include <functional>
#include <string>
#include <vector>

namespace cli {

struct TRun;

// Loads every FILE.so[:SYMBOL]; one that cannot be used raises EUsageError naming it.
void LoadCandidates(const std::vector<std::string>& Arguments);

// The longest --filter taken: a regular expression beyond it is refused before it is compiled
// (the compiler's recursion on a pattern of tens of thousands of characters ends the program).
constexpr std::size_t MaximumFilterLength = 1000;
// Raises EUsageError for a filter longer than MaximumFilterLength.
void CheckFilterLength(const std::string& Filter);

// Raises EUsageError when Out (--out) is the same file as one of ProtectedFiles (this
// machine's result files, the --candidate shared objects): output written there would destroy
// what the run reads or appends. Files are the same when they are one file on disk, or, for a
// file not yet there, when their absolute paths agree.
void CheckOutputFile(const std::string& Out, const std::vector<std::string>& ProtectedFiles,
                     const std::string& What);

// The indexes of the entries whose names contain a match of Filter (ECMAScript syntax, as
// Google Benchmark's filter), in entry order; every entry for an empty filter. A filter that is
// no regular expression, or that matches no entry, raises EUsageError.
std::vector<int> SelectEntries(const std::string& Filter);

// Runs Body(Index, Number) for the run's entries in order, Number counting from 1, each after
// its progress line and followed by Run.EntryDone(); true when Body returned true for every
// entry.
bool ForEachEntry(TRun& Run, const std::function<bool(int Index, int Number)>& Body);

// The fields every record of an entry begins with: index, name, alignment digit.
benchjson::TEntryRow EntryRecord(int Index);
// The name and the alignment digit, each followed by a tab: how every result line begins.
std::string EntryLineStart(int Index);

// Text as one field of a tab-separated line: tabs and line breaks become blanks.
std::string LineField(const std::string& Text);

// One entry's verdict: its text line (name, digit, LineVerdict) and its record (index, name,
// alignment, verdict, the failing test or check Failing names and holds, message; the last two
// null when it passed).
void AddVerdict(TCliReport& Report, int Index, bool Passed, const std::string& LineVerdict,
                const char* Verdict, const benchjson::TEntryRow& Failing,
                const std::string& Message);

} // namespace cli
