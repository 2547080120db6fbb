// The command-line program's JSON, read as a stream of events: the context of the run and its
// rows, a benchmark's, a ranking's or a validation's, into the results of one machine.
#include "tables/ReportInputParts.h"

#include "benchjson/BenchmarkJsonReader.h"
#include "results/TextLines.h"
#include "tables/ReportText.h"

namespace report {

namespace input {

char AlignmentOf(const std::optional<char>& Alignment) {
    return Alignment.value_or('?');
}

int RankOf(const std::optional<std::uint64_t>& Rank) {
    return !Rank || *Rank > 1000000 ? 0 : static_cast<int>(*Rank);
}

bool EndsWith(const std::string& Text, const std::string& End) {
    return Text.size() >= End.size() &&
           Text.compare(Text.size() - End.size(), End.size(), End) == 0;
}

bool IsRankingCommand(const std::string& Command) {
    return Command == "rank" || Command == "compare";
}

} // namespace input

namespace {

using namespace input;

// What the rows of a JSON file give, gathered while they stream by.
class TJsonRows final : public benchjson::TRowSink {
public:
    explicit TJsonRows(const std::string& FileName)
        : FBenchmarks(FileName), FRanking(FileName), FVerdictLeftOut(FileName, "rows") {}

    // A row of the benchmarks array, as a ranking's row and as a benchmark's.
    void BenchmarkRow(std::size_t Index, const benchjson::TBenchmarkRow* Row) override {
        const std::string where = "benchmarks[" + std::to_string(Index) + "]";
        FRanking.Row(where, Row);
        FBenchmarks.Row(where, Row);
    }
    void EntryRow(std::size_t Index, const benchjson::TEntryRow* Row) override;
    // Turns what was gathered into Machine's results; the warnings of the mode that applies.
    void Finish(TMachineResults& Machine, bool HasBenchmarks, bool HasEntries,
                std::vector<TReadWarning>& Warnings);

private:
    TBenchmarkRows FBenchmarks;
    TRankingRows FRanking;
    // Validation JSON: one object per entry with a verdict.
    std::vector<TValidationLine> FVerdicts;
    TLeftOut FVerdictLeftOut;
};

void TJsonRows::EntryRow(std::size_t Index, const benchjson::TEntryRow* Row) {
    const std::string name = Row ? Row->Name.value_or("") : "";
    const std::string verdict = Row ? Row->Verdict.value_or("") : "";
    if (Row == nullptr || name.empty() ||
        (verdict != "Passed" && verdict != "Failed" && verdict != "OK")) {
        FVerdictLeftOut.Add(0, "entry " + std::to_string(Index) +
                                   " has no name or no verdict Passed/Failed");
        return;
    }
    TValidationLine line;
    line.Name = name;
    line.Alignment = AlignmentOf(Row->Alignment);
    line.Passed = verdict != "Failed";
    line.Message = Row->Message.value_or("");
    FVerdicts.push_back(std::move(line));
}

void TJsonRows::Finish(TMachineResults& Machine, bool HasBenchmarks, bool HasEntries,
                       std::vector<TReadWarning>& Warnings) {
    if (HasBenchmarks) {
        Machine.Kind = rkBenchmark;
        // A file of a ranking that does not say so is still known by its Bench rows.
        if (IsRankingCommand(Machine.Command) || FRanking.SawBenchMedian())
            FRanking.Finish(Machine, Warnings);
        else
            FBenchmarks.Finish(Machine, Warnings);
        return;
    }
    if (HasEntries) {
        Machine.Kind = rkValidation;
        Machine.Validations = std::move(FVerdicts);
        FVerdictLeftOut.Flush(Warnings);
    }
}

TMachineResults FromContext(const std::string& FileName, const benchjson::TJsonContext& Context) {
    TMachineResults machine;
    machine.FileName = FileName;
    machine.CpuTag = Context.CpuTag;
    machine.HostName = Context.HostName;
    machine.CPU = Context.CpuText;
    machine.CPUDetails = Context.CpuDetails;
    machine.OS = Context.OsText;
    machine.When = Context.Date;
    machine.Command = Context.MeridianCommand;
    machine.ProgramVersion = Context.Version;
    if (Context.FormatVersion)
        machine.FormatVersion = *Context.FormatVersion;
    if (Context.Validated)
        machine.Validated = *Context.Validated;
    if (machine.CpuTag.empty())
        machine.CpuTag = CpuTagOfFileName(FileName);
    machine.CodeTarget = Context.CodeTarget;
    if (machine.CodeTarget.empty())
        machine.CodeTarget = CodeTargetOfTag(machine.CpuTag);
    return machine;
}

} // namespace

std::vector<TMachineResults> ReadCommandLineJson(const std::string& FileName,
                                                 const std::string& Bytes,
                                                 std::vector<TReadWarning>& Warnings) {
    // Result texts may be 8-bit; the parser takes UTF-8 only.
    std::string decoded;
    const bool utf8 = IsValidUtf8(Bytes);
    if (!utf8)
        decoded = DecodeInputText(Bytes);
    const std::string& text = utf8 ? Bytes : decoded;

    TJsonRows rows(FileName);
    const benchjson::TReadResult input = benchjson::ReadJsonDocument(text, rows, MaxJsonDepth);
    if (input.Status == benchjson::TReadResult::TooDeep) {
        Warnings.push_back(
            {FileName, 0,
             "JSON nested deeper than " + std::to_string(MaxJsonDepth) + " levels, file left out"});
        return {};
    }
    if (input.Status != benchjson::TReadResult::Read) {
        Warnings.push_back({FileName, 0, "not JSON of the command-line program, left out"});
        return {};
    }
    TMachineResults machine = FromContext(FileName, input.Context);
    if (!input.HasBenchmarks && !input.HasEntries) {
        Warnings.push_back({FileName, 0, "JSON without \"benchmarks\" or entries, left out"});
        return {};
    }
    std::vector<TReadWarning> found;
    rows.Finish(machine, input.HasBenchmarks, input.HasEntries, found);
    const bool empty = machine.Kind == rkBenchmark
                           ? machine.Benchmarks.empty() && machine.Ranked.empty()
                           : machine.Validations.empty();
    if (empty) {
        // One line for the file: that it is left out, and why (the rows' finding).
        std::string text = machine.Kind == rkBenchmark ? "no usable benchmark rows, file left out"
                                                       : "no usable verdicts, file left out";
        if (!found.empty())
            text += ": " + found.front().Text;
        Warnings.push_back({FileName, 0, text});
        return {};
    }
    Warnings.insert(Warnings.end(), found.begin(), found.end());
    return {machine};
}

} // namespace report
