// The command-line program's JSON, read as a stream of events: the context of the run and its
// rows, a benchmark's, a ranking's or a validation's, into the results of one machine.
#include "ReportInputParts.h"

#include "ReportText.h"
#include "TextLines.h"

#include <nlohmann/json.hpp>

#include <new>

namespace report {

namespace input {

const TScalar* Find(const TFlatObject& Object, const char* Key) {
    for (const auto& [key, value] : Object)
        if (key == Key)
            return &value;
    return nullptr;
}

// The first of Keys that Object holds as a string, else "".
std::string TextOf(const TFlatObject& Object, std::initializer_list<const char*> Keys) {
    for (const char* key : Keys) {
        const TScalar* found = Find(Object, key);
        if (found && found->Kind == TScalar::skString)
            return found->Text;
    }
    return "";
}

std::optional<double> NumberOf(const TFlatObject& Object, const char* Key) {
    const TScalar* found = Find(Object, Key);
    if (!found || found->Kind == TScalar::skNull || found->Kind == TScalar::skBool ||
        found->Kind == TScalar::skString || !std::isfinite(found->Number))
        return std::nullopt;
    return found->Number;
}

std::optional<std::uint64_t> UnsignedOf(const TFlatObject& Object, const char* Key) {
    const TScalar* found = Find(Object, Key);
    if (!found || found->Kind != TScalar::skUnsigned)
        return std::nullopt;
    return found->Unsigned;
}

int RankOf(const TFlatObject& Object, const char* Key) {
    const auto value = UnsignedOf(Object, Key);
    return !value || *value > 1000000 ? 0 : static_cast<int>(*value);
}

char AlignmentOf(const TFlatObject& Row) {
    const TScalar* found = Find(Row, "alignment");
    if (!found)
        return '?';
    if (found->Kind == TScalar::skString && found->Text.size() == 1)
        return found->Text[0];
    if (found->Kind == TScalar::skUnsigned && found->Unsigned < 16)
        return "0123456789ABCDEF"[found->Unsigned];
    return '?';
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
using json = nlohmann::json;

// What the rows of a JSON file give, gathered while they stream by.
class TJsonRows {
public:
    explicit TJsonRows(const std::string& FileName)
        : FBenchmarks(FileName), FRanking(FileName), FVerdictLeftOut(FileName, "rows") {}

    // A row of the benchmarks array, as a ranking's row and as a benchmark's.
    void BenchmarkRow(std::size_t Index, const TFlatObject* Row) {
        const std::string where = "benchmarks[" + std::to_string(Index) + "]";
        FRanking.Row(where, Row);
        FBenchmarks.Row(where, Row);
    }
    void VerdictRow(std::size_t Index, const TFlatObject* Row);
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

void TJsonRows::VerdictRow(std::size_t Index, const TFlatObject* Row) {
    const std::string name = Row ? TextOf(*Row, {"name"}) : "";
    const std::string verdict = Row ? TextOf(*Row, {"verdict"}) : "";
    if (Row == nullptr || name.empty() ||
        (verdict != "Passed" && verdict != "Failed" && verdict != "OK")) {
        FVerdictLeftOut.Add(0, "entry " + std::to_string(Index) +
                                   " has no name or no verdict Passed/Failed");
        return;
    }
    TValidationLine line;
    line.Name = name;
    line.Alignment = AlignmentOf(*Row);
    line.Passed = verdict != "Failed";
    line.Message = TextOf(*Row, {"message"});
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

// The events of the parser: the document's "context" object and its arrays of rows.
class TJsonInput final : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit TJsonInput(TJsonRows& Rows) : FRows(Rows) {}

    TFlatObject Context;
    bool TopIsObject = false, TooDeep = false, HasBenchmarks = false, HasEntries = false;

    bool null() override { return Scalar(TScalar{}); }
    bool boolean(bool Value) override {
        TScalar s;
        s.Kind = TScalar::skBool;
        s.Bool = Value;
        return Scalar(std::move(s));
    }
    bool number_integer(number_integer_t Value) override {
        TScalar s;
        s.Kind = TScalar::skInteger;
        s.Number = static_cast<double>(Value);
        return Scalar(std::move(s));
    }
    bool number_unsigned(number_unsigned_t Value) override {
        TScalar s;
        s.Kind = TScalar::skUnsigned;
        s.Unsigned = Value;
        s.Number = static_cast<double>(Value);
        return Scalar(std::move(s));
    }
    bool number_float(number_float_t Value, const string_t&) override {
        TScalar s;
        s.Kind = TScalar::skFloat;
        s.Number = Value;
        return Scalar(std::move(s));
    }
    bool string(string_t& Value) override {
        TScalar s;
        s.Kind = TScalar::skString;
        s.Text = std::move(Value);
        return Scalar(std::move(s));
    }
    bool binary(binary_t&) override { return Scalar(TScalar{}); }
    bool start_object(std::size_t) override { return Open(false); }
    bool start_array(std::size_t) override { return Open(true); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }
    bool key(string_t& Key) override {
        if (FDepth == 1)
            FTopKey = Key;
        else if (FDepth == 2 || (FDepth == 3 && FInRow))
            FKey = Key;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    enum TArray { taNone, taBenchmarks, taEntries };

    bool Open(bool Array) {
        if (++FDepth > MaxJsonDepth) {
            TooDeep = true;
            return false;
        }
        if (FDepth == 1) {
            TopIsObject = !Array;
        } else if (FDepth == 2) {
            FArray = taNone;
            FInContext = false;
            if (Array && FTopKey == "benchmarks") {
                FArray = taBenchmarks;
                HasBenchmarks = true;
            } else if (Array && !HasEntries &&
                       (FTopKey == "entries" || FTopKey == "results" || FTopKey == "validation" ||
                        FTopKey == "validations")) {
                FArray = taEntries;
                HasEntries = true;
            } else if (!Array && FTopKey == "context") {
                FInContext = true;
            }
        } else if (FDepth == 3 && FArray != taNone) {
            if (Array) {
                Row(nullptr);
            } else {
                FInRow = true;
                FRow.clear();
            }
        }
        return true;
    }
    bool Close() {
        if (FDepth == 3 && FInRow) {
            FInRow = false;
            Row(&FRow);
            FRow.clear();
        } else if (FDepth == 2) {
            FArray = taNone;
            FInContext = false;
        }
        --FDepth;
        return true;
    }
    bool Scalar(TScalar&& Value) {
        if (FDepth == 2 && FInContext)
            Context.emplace_back(FKey, std::move(Value));
        else if (FDepth == 2 && FArray != taNone)
            Row(nullptr);
        else if (FDepth == 3 && FInRow)
            FRow.emplace_back(FKey, std::move(Value));
        return true;
    }
    void Row(const TFlatObject* Object) {
        if (FArray == taBenchmarks)
            FRows.BenchmarkRow(FIndex++, Object);
        else if (FArray == taEntries)
            FRows.VerdictRow(FIndex++, Object);
    }

    TJsonRows& FRows;
    int FDepth = 0;
    std::string FTopKey, FKey;
    TArray FArray = taNone;
    bool FInContext = false, FInRow = false;
    std::size_t FIndex = 0;
    TFlatObject FRow;
};

TMachineResults FromContext(const std::string& FileName, const TFlatObject& Context) {
    TMachineResults machine;
    machine.FileName = FileName;
    machine.CpuTag = TextOf(Context, {"cpu_tag", "meridian_cpu_tag"});
    machine.HostName = TextOf(Context, {"host_name"});
    machine.CPU = TextOf(Context, {"cpu_text", "meridian_cpu", "meridian_cpu_text", "cpu"});
    machine.CPUDetails = TextOf(Context, {"cpu_details", "meridian_cpu_details"});
    machine.OS = TextOf(Context, {"os_text", "meridian_os", "os"});
    machine.When = TextOf(Context, {"date"});
    machine.Command = TextOf(Context, {"meridian_command"});
    machine.ProgramVersion = TextOf(Context, {"version"});
    const std::optional<double> format = NumberOf(Context, "format_version");
    if (format && *format >= 0 && *format <= 1e6)
        machine.FormatVersion = static_cast<int>(*format);
    const TScalar* validated = Find(Context, "validated");
    if (validated && validated->Kind == TScalar::skBool)
        machine.Validated = validated->Bool;
    if (machine.CpuTag.empty())
        machine.CpuTag = CpuTagOfFileName(FileName);
    machine.CodeTarget = TextOf(Context, {"code_target"});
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
    TJsonInput input(rows);
    const bool parsed = nlohmann::json::sax_parse(text, &input);
    if (input.TooDeep) {
        Warnings.push_back(
            {FileName, 0,
             "JSON nested deeper than " + std::to_string(MaxJsonDepth) + " levels, file left out"});
        return {};
    }
    if (!parsed || !input.TopIsObject) {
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
