// list: one line per entry with its index, name, alignment digit, code length and family.
#include "candidates/OwnRoutines.h"
#include "cli/CliCommand.h"
#include "cli/EntrySelection.h"

namespace cli {

namespace {

// Builds each entry's text line and record from the same length and family, so the two outputs
// agree. Nothing is run or judged, so the result is true for any selection.
bool ExecuteList(TRun& Run) {
    benchjson::TEntryRow shape;
    shape.CodeLength = 0;
    shape.Family = "";
    Run.Report.CsvColumns = benchjson::EntryCsvColumns(shape);
    for (int index : Run.Entries) {
        const std::uint32_t length = EntryCodeLength(index);
        const std::string family = EntryFamily(index);
        Run.Report.TextLines.push_back(std::to_string(index) + '\t' + EntryLineStart(index) +
                                       std::to_string(length) + '\t' + family);
        benchjson::TEntryRow record = EntryRecord(index);
        record.CodeLength = length;
        record.Family = family;
        Run.Report.Records.push_back(benchjson::EntryRowJson(record));
        // This loop does not go through ForEachEntry, which would print a progress line per entry,
        // so it has to report each finished entry itself.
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
