// list: one line per entry with its index, name, alignment digit, code length and family.
#include "candidates/OwnRoutines.h"
#include "cli/CliCommand.h"
#include "cli/EntrySelection.h"

namespace cli {

namespace {

bool ExecuteList(TRun& Run) {
    Run.Report.CsvColumns = {"index", "name", "alignment", "code_length", "family"};
    for (int index : Run.Entries) {
        const std::uint32_t length = EntryCodeLength(index);
        const std::string family = EntryFamily(index);
        Run.Report.TextLines.push_back(std::to_string(index) + '\t' + EntryLineStart(index) +
                                       std::to_string(length) + '\t' + family);
        TJson record = EntryRecord(index);
        record["code_length"] = length;
        record["family"] = family;
        Run.Report.Records.push_back(record);
        Run.EntryDone();
    }
    return true;
}

} // namespace

const TSubcommand ListSubcommand = {
    .Name = "list",
    .Description = "One line per entry: index, name, alignment digit, code length in bytes, family",
    .ResultFilePattern = nullptr,
    .RunKind = nullptr,
    .AddOptions = nullptr,
    .Execute = ExecuteList,
    .Streams = true,
};

} // namespace cli
