/*
 * Turns --candidate, --filter and --out into checked values, then gives the subcommands their
 * common loop and output pieces. Own routines have to be registered before the filter is applied,
 * since SelectEntries sees only the entries that exist when it runs. Wrong arguments end in
 * EUsageError, with the option's name in front of the reason. During the run, ForEachEntry drives
 * the progress and the body of a subcommand, and AddVerdict appends each result to the report as
 * text and as a record.
 */
#include "cli/EntrySelection.h"

#include "candidates/OwnRoutines.h"
#include "cli/CliCommand.h"
#include "cli/Progress.h"
#include "workers/EntryWorker.h"

#include <filesystem>
#include <regex>
#include <sys/stat.h>

namespace cli {

void LoadCandidates(const std::vector<std::string>& Arguments) {
    for (const std::string& argument : Arguments) {
        try {
            // Registered one argument at a time: when one fails, those before it are already
            // registered.
            RegisterOwnRoutines({argument});
        } catch (const EOwnRoutineError& e) {
            throw EUsageError(std::string("--candidate ") + e.what());
        }
    }
}

void CheckFilterLength(const std::string& Filter) {
    if (Filter.size() > MaximumFilterLength)
        throw EUsageError("--filter: " + std::to_string(Filter.size()) +
                          " characters; a filter may have at most " +
                          std::to_string(MaximumFilterLength));
}

namespace {

bool SameFile(const std::string& A, const std::string& B) {
    namespace fs = std::filesystem;
    std::error_code error;
    struct stat a, b;
    // Device and inode together identify a file, and stat follows symbolic links, so a link to a
    // protected file counts as that file.
    if (::stat(A.c_str(), &a) == 0 && ::stat(B.c_str(), &b) == 0)
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    // Reached when at least one of the two cannot be examined, such as an output not yet created.
    // The existing part of each path is resolved and the rest normalised, so new/../a.json and
    // a.json agree.
    const fs::path pa = fs::weakly_canonical(fs::absolute(A, error), error);
    const fs::path pb = fs::weakly_canonical(fs::absolute(B, error), error);
    return !error && pa == pb;
}

} // namespace

void CheckOutputFile(const std::string& Out, const std::vector<std::string>& ProtectedFiles,
                     const std::string& What) {
    if (Out.empty() || Out == "-")
        return;
    for (const std::string& file : ProtectedFiles)
        if (!file.empty() && SameFile(Out, file))
            throw EUsageError("--out " + Out + ": that is " + What + " " + file +
                              "; write the output to another file");
}

std::vector<int> SelectEntries(const std::string& Filter) {
    CheckFilterLength(Filter);
    std::regex pattern;
    try {
        // The length has been checked by now, which has to come before this compilation.
        pattern = std::regex(Filter, std::regex::ECMAScript);
    } catch (const std::regex_error& e) {
        throw EUsageError("--filter " + Filter + ": not a regular expression (" + e.what() + ")");
    }
    std::vector<int> entries;
    // The search finds a match anywhere in the name; a filter for one whole name needs ^ and $
    // around it.
    for (int i = 0; i < EntryCount(); ++i)
        if (std::regex_search(EntryName(i), pattern))
            entries.push_back(i);
    if (entries.empty())
        throw EUsageError("--filter " + Filter + ": no entry matches");
    return entries;
}

bool ForEachEntry(TRun& Run, const std::function<bool(int Index, int Number)>& Body) {
    bool all = true;
    int number = 0;
    for (int index : Run.Entries) {
        Run.Progress.Entry(++number, EntryName(index));
        // The &= evaluates Body whatever the earlier results were, so one failed entry does not
        // keep the rest from running.
        all &= Body(index, number);
        Run.EntryDone();
    }
    return all;
}

benchjson::TEntryRow EntryRecord(int Index) {
    benchjson::TEntryRow row;
    row.Index = static_cast<std::uint64_t>(Index);
    row.Name = EntryName(Index);
    row.Alignment = EntryAlignmentDigit(Index);
    return row;
}

std::string EntryLineStart(int Index) {
    return EntryName(Index) + '\t' + EntryAlignmentDigit(Index) + '\t';
}

std::string LineField(const std::string& Text) {
    std::string field = Text;
    for (char& c : field)
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    return field;
}

void AddVerdict(TCliReport& Report, int Index, bool Passed, const std::string& LineVerdict,
                const char* Verdict, const benchjson::TEntryRow& Failing,
                const std::string& Message) {
    Report.TextLines.push_back(EntryLineStart(Index) + LineVerdict);
    benchjson::TEntryRow record = EntryRecord(Index);
    record.Verdict = Verdict;
    // Set for a passed entry too, as it selects which failing field the record shows, null here;
    // its value and the message follow only on failure.
    record.Failing = Failing.Failing;
    if (!Passed) {
        record.FailingTest = Failing.FailingTest;
        record.FailingCheck = Failing.FailingCheck;
        record.Message = Message;
    }
    Report.Records.push_back(benchjson::EntryRowJson(record));
}

} // namespace cli
