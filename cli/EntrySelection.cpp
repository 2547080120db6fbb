#include "EntrySelection.h"

#include "CliCommand.h"
#include "OwnRoutines.h"
#include "Progress.h"

#include <regex>

void LoadCandidates(const std::vector<std::string>& Arguments) {
    for (const std::string& argument : Arguments) {
        try {
            LoadOwnRoutine(argument);
        } catch (const EOwnRoutineError& e) {
            throw EUsageError(std::string("--candidate ") + e.what());
        }
    }
}

std::vector<int> SelectEntries(const std::string& Filter) {
    std::regex pattern;
    try {
        pattern = std::regex(Filter, std::regex::ECMAScript);
    } catch (const std::regex_error& e) {
        throw EUsageError("--filter " + Filter + ": not a regular expression (" + e.what() + ")");
    }
    std::vector<int> entries;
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
        all &= Body(index, number);
        Run.EntryDone();
    }
    return all;
}

TJson EntryRecord(int Index) {
    return TJson{{"index", Index},
                 {"name", EntryName(Index)},
                 {"alignment", std::string(1, AlignmentDigit(EntryRoutine(Index)))}};
}

std::string EntryLineStart(int Index) {
    return EntryName(Index) + '\t' + AlignmentDigit(EntryRoutine(Index)) + '\t';
}

std::string LineField(const std::string& Text) {
    std::string field = Text;
    for (char& c : field)
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    return field;
}

void AddVerdict(TReport& Report, int Index, bool Passed, const std::string& LineVerdict,
                const char* Verdict, const char* FailingKey, const TJson& Failing,
                const std::string& Message) {
    Report.TextLines.push_back(EntryLineStart(Index) + LineVerdict);
    TJson record = EntryRecord(Index);
    record["verdict"] = Verdict;
    record[FailingKey] = Passed ? TJson() : Failing;
    record["message"] = Passed ? TJson() : TJson(Message);
    Report.Records.push_back(record);
}
