/*
 * Reads one result file, either JSON of the command-line program or text made of blocks, into
 * TMachineResults, one per run. ReadReportInput loads the bytes and chooses by the first character
 * that is not white space. For JSON the parser's events reach TJsonInput, which builds one flat
 * row at a time and hands it to TJsonRows; that gathers benchmark, ranking and verdict findings
 * side by side, and Finish picks the kind once the whole document is known. For text,
 * ReadResultText cuts the lines into blocks at run headers. Unusable rows become warnings,
 * condensed by TLeftOut.
 */
#include "ReportInput.h"

#include "ReportText.h"
#include "TarnwickCPUID.h"
#include "TextLines.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <unordered_map>

namespace report {

namespace {

using json = nlohmann::json;

// The rows or lines of one file that cannot be used: the first is named, the rest counted, so
// that a file of thousands of bad rows gives one warning, not thousands.
class TLeftOut {
public:
    TLeftOut(std::string FileName, const char* What)
        : FFileName(std::move(FileName)), FWhat(What) {}
    void Add(int Line, const std::string& Text) {
        if (FCount++ == 0) {
            FLine = Line;
            FText = Text;
        }
    }
    // Three bad rows give the first one's text plus " (3 rows left out in all)"; a single one
    // gives its text alone. The count is not reset, so a second Flush would warn again, and
    // findings that are not flushed vanish, which Finish uses for the kind that does not apply.
    void Flush(std::vector<TReadWarning>& Warnings) const {
        if (FCount == 0)
            return;
        std::string text = FText;
        if (FCount > 1)
            text += " (" + std::to_string(FCount) + " " + FWhat + " left out in all)";
        Warnings.push_back({FFileName, FLine, text});
    }

private:
    std::string FFileName;
    const char* FWhat;
    std::size_t FCount = 0;
    int FLine = 0;
    std::string FText;
};

// A JSON input is read as a stream of events (SAX), not into a document: of a row only its
// own scalar fields are kept, and only until the row is read. The memory a file costs is then
// that of its results, not of its text; and nothing the reader holds needs memory to be
// released, so a file too large for the memory left is given up cleanly (std::bad_alloc).
struct TScalar {
    // Kind tells which field holds the value. An unsigned number fills both Unsigned and Number, a
    // negative or fractional one Number alone, so readers of Unsigned have to test for skUnsigned
    // first.
    enum TKind { skNull, skBool, skUnsigned, skInteger, skFloat, skString } Kind = skNull;
    bool Bool = false;
    std::uint64_t Unsigned = 0;
    double Number = 0;
    std::string Text;
};
using TFlatObject = std::vector<std::pair<std::string, TScalar>>;

// Null means the key is absent; a JSON null is found and has Kind skNull. Of a key given twice the
// first counts. The pointer is into Object and holds until that changes.
const TScalar* Find(const TFlatObject& Object, const char* Key) {
    for (const auto& [key, value] : Object)
        if (key == Key)
            return &value;
    return nullptr;
}

// The first of Keys that Object holds as a string, else "".
std::string TextOf(const TFlatObject& Object, std::initializer_list<const char*> Keys) {
    // A value that is no string is passed over and the next key tried, but an empty string counts
    // as found and ends the search.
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

// Stricter than NumberOf: the parser reports 3 as unsigned, -3 as integer and 3.0 as float, so the
// last two give nullopt instead of being converted.
std::optional<std::uint64_t> UnsignedOf(const TFlatObject& Object, const char* Key) {
    const TScalar* found = Find(Object, Key);
    if (!found || found->Kind != TScalar::skUnsigned)
        return std::nullopt;
    return found->Unsigned;
}

// 0 stands for no rank: the field is missing, no unsigned number or above 1000000. The bound is
// tested before the cast, so the value fits an int.
int RankOf(const TFlatObject& Object, const char* Key) {
    const auto value = UnsignedOf(Object, Key);
    return !value || *value > 1000000 ? 0 : static_cast<int>(*value);
}

// Takes a string of one character as it is and a number below 16 as its hexadecimal digit: "A" and
// 10 both give 'A'. What fits neither, such as 16 or "10", gives '?'.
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

// What the rows of a JSON file give, gathered while they stream by.
class TJsonRows {
public:
    explicit TJsonRows(const std::string& FileName)
        : FBenchmarkLeftOut(FileName, "rows"), FRankingLeftOut(FileName, "rows"),
          FVerdictLeftOut(FileName, "rows") {}

    void BenchmarkRow(std::size_t Index, const TFlatObject* Row);
    void VerdictRow(std::size_t Index, const TFlatObject* Row);
    // Turns what was gathered into Machine's results; the warnings of the mode that applies.
    void Finish(TMachineResults& Machine, bool HasBenchmarks, bool HasEntries,
                std::vector<TReadWarning>& Warnings);

private:
    struct TScores {
        char Alignment = '?';
        bool Has[3] = {false, false, false};
        std::uint32_t Score[3] = {0, 0, 0};
        bool Failed = false;    // a sub-benchmark row with error_occurred
        std::string Validation; // the row's "validation": "Passed", "Failed", "not validated"
        std::string Message;
    };
    // Benchmark JSON: "<entry>/Sub1" ... "/Sub3" with a score.
    std::vector<std::string> FOrder;
    std::unordered_map<std::string, TScores> FScores;
    TLeftOut FBenchmarkLeftOut;
    // Ranking JSON: "<entry>/Bench_median" and "<entry>/Bench" with error_occurred.
    std::vector<TRankedEntry> FRanked;
    std::unordered_map<std::string, std::size_t> FRankedIndex;
    // Set by a median row even if its ratio is unusable, so that Finish still takes the file for a
    // ranking and reports that row.
    bool FSawBenchMedian = false;
    TLeftOut FRankingLeftOut;
    // Validation JSON: one object per entry with a verdict.
    std::vector<TValidationLine> FVerdicts;
    TLeftOut FVerdictLeftOut;
};

// The row is tried as a ranking's and then as a benchmark's, because the context that names the
// command may come after the rows. Each reading notes its misfits in its own TLeftOut, and Finish
// flushes the one that applies; the misfits of the other stay silent.
void TJsonRows::BenchmarkRow(std::size_t Index, const TFlatObject* Row) {
    const std::string where = "benchmarks[" + std::to_string(Index) + "]";
    if (!Row) {
        FBenchmarkLeftOut.Add(0, where + " is not an object");
        FRankingLeftOut.Add(0, where + " is not an object");
        return;
    }
    const std::string name = TextOf(*Row, {"name"});
    const std::string runType = TextOf(*Row, {"run_type"});

    // As a ranking's row.
    TRankedEntry entry;
    bool ranked = false;
    // The suffix has 13 characters, so a longer name leaves at least one for the entry:
    // "abc/Bench_median" has 16 and gives "abc".
    if (EndsWith(name, "/Bench_median") && name.size() > 13 && runType != "iteration") {
        FSawBenchMedian = true;
        entry.Name = name.substr(0, name.size() - 13);
        entry.Score = UnsignedOf(*Row, "score");
        const auto ratio = NumberOf(*Row, "ratio");
        const auto low = NumberOf(*Row, "ratio_low");
        const auto high = NumberOf(*Row, "ratio_high");
        if (!ratio || !low || !high || *ratio <= 0 || !(*low <= *ratio && *ratio <= *high)) {
            FRankingLeftOut.Add(0, where + " (" + entry.Name +
                                       ") has no ratio inside its interval ratio_low..ratio_high");
        } else {
            entry.Ratio = *ratio;
            entry.Low = *low;
            entry.High = *high;
            entry.Verdict = TextOf(*Row, {"verdict"});
            entry.Rank = RankOf(*Row, "rank");
            entry.RankLow = RankOf(*Row, "rank_low");
            entry.RankHigh = RankOf(*Row, "rank_high");
            entry.Baseline = TextOf(*Row, {"baseline"});
            entry.Placement = TextOf(*Row, {"placement"});
            ranked = true;
        }
    } else if (EndsWith(name, "/Bench") && name.size() > 6) {
        const TScalar* error = Find(*Row, "error_occurred");
        if (!error || error->Kind != TScalar::skBool || !error->Bool) {
            FRankingLeftOut.Add(0, where + " (" + name + ") is a Bench row without error_occurred");
        } else {
            entry.Name = name.substr(0, name.size() - 6);
            entry.Failed = true;
            entry.Message = TextOf(*Row, {"error_message"});
            // A test number from 1 to 17 becomes a name, 5 for instance "Validate5". Otherwise the
            // text of failing_check or failing_test is taken, which is "" for a number such as 18
            // without a text in failing_check.
            const auto test = UnsignedOf(*Row, "failing_test");
            if (test && *test >= 1 && *test <= 17)
                entry.FailingTest = "Validate" + std::to_string(*test);
            else
                entry.FailingTest = TextOf(*Row, {"failing_check", "failing_test"});
            ranked = true;
        }
    } else if (runType != "iteration" && runType != "aggregate" &&
               name.find("/Sub") == std::string::npos) {
        // The details behind a ranking's Bench rows are skipped without a word; anything else
        // is a row the ranking cannot use.
        FRankingLeftOut.Add(0, where + " is neither a Bench row nor a sub-benchmark row");
    }
    if (ranked) {
        entry.Alignment = AlignmentOf(*Row);
        // The first row for a name wins. The index is read before push_back and so is the position
        // the entry gets. entry is moved from in the success branch alone, so its name is still
        // there for the message.
        if (FRankedIndex.emplace(entry.Name, FRanked.size()).second)
            FRanked.push_back(std::move(entry));
        else
            FRankingLeftOut.Add(0, where + ": a second row for " + entry.Name);
    }

    // As a benchmark's row.
    const std::size_t slash = name.rfind("/Sub");
    // The name has to end in "/Sub" and one digit from 1 to 3. For "abc/Sub2" slash is 3, the size
    // 8 = 3 + 5, and name[7] gives index 1. A longer ending such as "/Sub2_mean" fails the size
    // test, and a score above 32 bits is refused before the cast.
    const auto score = UnsignedOf(*Row, "score");
    if (slash == std::string::npos || slash == 0 || name.size() != slash + 5 ||
        name[slash + 4] < '1' || name[slash + 4] > '3' || !score || *score > 0xFFFFFFFFu) {
        FBenchmarkLeftOut.Add(0, where + " is not a sub-benchmark row with a numeric score");
        return;
    }
    const std::string entryName = name.substr(0, slash);
    // The three rows of an entry meet in one TScores, in whatever order they come. A repeated part
    // overwrites its score, while Failed, once set by one of them, stays set.
    auto [found, added] = FScores.try_emplace(entryName);
    if (added)
        FOrder.push_back(entryName);
    TScores& scores = found->second;
    const int sub = name[slash + 4] - '1';
    scores.Alignment = AlignmentOf(*Row);
    scores.Has[sub] = true;
    scores.Score[sub] = static_cast<std::uint32_t>(*score);
    if (const TScalar* error = Find(*Row, "error_occurred");
        error && error->Kind == TScalar::skBool && error->Bool) {
        scores.Failed = true;
        scores.Message = TextOf(*Row, {"error_message"});
    }
    if (const std::string validation = TextOf(*Row, {"validation"}); !validation.empty())
        scores.Validation = validation;
}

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
    // Works because the check above let through Passed, OK and Failed alone; a new verdict word
    // has to be decided here as well.
    line.Passed = verdict != "Failed";
    line.Message = TextOf(*Row, {"message"});
    FVerdicts.push_back(std::move(line));
}

// Called once, after parsing, with Machine.Command already set from the context, since it moves
// gathered rows out. Benchmarks take precedence: with both arrays in a file, the verdict rows are
// not used.
void TJsonRows::Finish(TMachineResults& Machine, bool HasBenchmarks, bool HasEntries,
                       std::vector<TReadWarning>& Warnings) {
    if (HasBenchmarks) {
        Machine.Kind = rkBenchmark;
        // A file of a ranking that does not say so is still known by its Bench rows.
        if (IsRankingCommand(Machine.Command) || FSawBenchMedian) {
            Machine.Ranked = std::move(FRanked);
            FRankingLeftOut.Flush(Warnings);
            return;
        }
        for (const std::string& entry : FOrder) {
            const TScores& s = FScores[entry];
            if (!(s.Has[0] && s.Has[1] && s.Has[2])) {
                FBenchmarkLeftOut.Add(0, entry + " lacks one of Sub1, Sub2, Sub3");
                continue;
            }
            TBenchmarkLine line;
            line.Name = entry;
            line.Alignment = s.Alignment;
            line.Sub1 = s.Score[0];
            line.Sub2 = s.Score[1];
            line.Sub3 = s.Score[2];
            // The line's Bench field is 32 bits like the result files'; the tables sum the
            // scores in 64 bits themselves.
            const std::uint64_t bench = std::uint64_t(line.Sub1) + line.Sub2 + line.Sub3;
            // The first operand of the sum is widened, so it cannot wrap: three scores of
            // 0xFFFFFFFF add up to 0x2FFFFFFFD, which is held at 0xFFFFFFFF.
            line.Bench = bench > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(bench);
            line.Failed = s.Failed;
            Machine.Benchmarks.push_back(line);
            // The verdicts of the run's validation gate, which validated its own routines.
            if (s.Validation == "Passed" || s.Validation == "Failed") {
                // A row that says "not validated", or nothing, adds no line, so a missing verdict
                // does not pass for a failed one.
                TValidationLine verdict;
                verdict.Name = entry;
                verdict.Alignment = s.Alignment;
                verdict.Passed = s.Validation == "Passed";
                verdict.Message = s.Message;
                Machine.Validations.push_back(verdict);
            }
        }
        FBenchmarkLeftOut.Flush(Warnings);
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
    // sax_parse returns false both for bad JSON and when Open refuses; TooDeep lets the caller
    // tell the two apart.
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
    // At depth 1 the key names the section, at depth 2 a field of the context, at depth 3 a field
    // of a row. Deeper keys are passed over, so a nested object cannot rename the row's fields.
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

    // FDepth counts the open brackets: 1 is the document, 2 the context or an array of rows, 3 a
    // row. In {"benchmarks":[{"name":"a/Sub1"}]} the array opens at depth 2 and sets FArray, and
    // the object at depth 3 starts FRow. Returning false ends the parse.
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
        // Tested before FDepth is lowered, so the depths mean the same as in Open. An array or
        // object nested in a row closes at depth 4 or more and leaves the row open.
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
        // A value is kept as a field of the context or of a row. A bare value inside an array of
        // rows, as 7 in "benchmarks":[7], is counted as a row that is no object; others, such as
        // those nested in a row, are dropped.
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
    // The tag has to be settled first, from the context or else the file's name, because the code
    // target below is derived from it when the context gives none.
    if (machine.CpuTag.empty())
        machine.CpuTag = CpuTagOfFileName(FileName);
    machine.CodeTarget = TextOf(Context, {"code_target"});
    if (machine.CodeTarget.empty())
        machine.CodeTarget = CodeTargetOfTag(machine.CpuTag);
    return machine;
}

} // namespace

// The longest target that is the whole tag or is followed in it by "_" wins. With targets X and
// X_Y, the tag X_Y_Z matches both and gives X_Y, while XZ matches neither. Without a match the
// result is "".
std::string CodeTargetOfTag(const std::string& CpuTag) {
    std::string best;
    for (const char* target : TarnwickTargetStr) {
        const std::string name = target;
        if ((CpuTag == name || CpuTag.rfind(name + "_", 0) == 0) && name.size() > best.size())
            best = name;
    }
    return best;
}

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
    // Collected apart from Warnings because an empty result folds the first finding into one line
    // for the file; they are passed on singly when there are rows to keep.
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

// Without AllBlocks the last block with usable lines is the result; with it, the usable blocks
// follow in the file's order. The tag and the target come from the file's name, so the blocks
// share them.
std::vector<TMachineResults> ReadResultText(const std::string& FileName, const std::string& Bytes,
                                            bool AllBlocks, std::vector<TReadWarning>& Warnings) {
    std::vector<TMachineResults> runs;
    TLeftOut leftOut(FileName, "lines");
    const std::string tag = CpuTagOfFileName(FileName);
    const std::string target = CodeTargetOfTag(tag);
    bool anyHeader = false, textBefore = false;
    int lineNumber = 0, blockStart = 0;
    std::vector<std::string> block; // the current block's lines, from its run header on

    // Reads the block held in `block` through the core's reader; its line numbers are shifted
    // to the file's.
    const auto finishBlock = [&] {
        if (block.empty())
            return;
        std::vector<TReadWarning> found;
        const TResultFile file = ReadResultLines(FileName, block, found);
        block.clear();
        for (TReadWarning& warning : found) {
            warning.Line += warning.Line > 0 ? blockStart - 1 : 0;
            // This ending marks a finding about a single skipped line; it is cut off because
            // TLeftOut counts such lines in one warning. Other findings are passed on singly.
            const std::string suffix = ", line left out";
            if (EndsWith(warning.Text, suffix))
                leftOut.Add(warning.Line,
                            warning.Text.substr(0, warning.Text.size() - suffix.size()));
            else
                Warnings.push_back(std::move(warning));
        }
        for (const TResultBlock& b : file.Blocks) {
            TMachineResults machine;
            machine.FileName = FileName;
            machine.Line = b.FirstLine + blockStart - 1;
            machine.Kind = b.Run.Kind;
            machine.CpuTag = tag;
            machine.CodeTarget = target;
            machine.CPU = b.Machine.CPU;
            machine.CPUDetails = b.Machine.CPUDetails;
            machine.OS = b.Machine.OS;
            machine.When = b.Run.When;
            // A pane may hold lines of the other kind from earlier runs; the block's kind counts.
            if (machine.Kind == rkBenchmark)
                machine.Benchmarks = b.Benchmarks;
            else
                machine.Validations = b.Validations;
            if (machine.Benchmarks.empty() && machine.Validations.empty()) {
                Warnings.push_back({FileName, machine.Line,
                                    std::string("a block without ") +
                                        (machine.Kind == rkBenchmark ? "benchmark" : "validation") +
                                        " lines, left out"});
                continue;
            }
            // Cleared after the checks above, so a last block without usable lines does not push
            // out an earlier good one.
            if (!AllBlocks)
                runs.clear();
            runs.push_back(std::move(machine));
        }
    };

    // The lines as the core reads result files (SplitFileLines: CR LF or LF).
    for (const std::string& raw : SplitFileLines(Bytes)) {
        ++lineNumber;
        std::string line = DecodeInputText(raw);
        if (ParseRunHeader(line)) {
            finishBlock();
            anyHeader = true;
            blockStart = lineNumber;
        }
        if (!anyHeader) {
            if (!line.empty() && !textBefore) {
                textBefore = true;
                Warnings.push_back({FileName, lineNumber, "text before the first block, left out"});
            }
            continue;
        }
        block.push_back(std::move(line));
    }
    finishBlock();
    leftOut.Flush(Warnings);
    // Without a header no block was read and leftOut is empty, so a warning about text before the
    // first block is the last one in the list, and pop_back takes away just that.
    if (!anyHeader) {
        // Text before a first block that never comes is no separate finding.
        if (textBefore)
            Warnings.pop_back();
        Warnings.push_back({FileName, 0, "not a Meridian result file (no run header line)"});
    }
    return runs;
}

// Failed is set to true but not to false, so a caller can pass one flag through several files and
// has to start it at false.
std::vector<TMachineResults> ReadReportInput(const std::string& FileName, bool AllBlocks,
                                             std::vector<TReadWarning>& Warnings, bool& Failed) {
    const std::size_t warningsBefore = Warnings.size();
    std::vector<TMachineResults> runs;
    try {
        std::ifstream in(FileName, std::ios::binary);
        if (!in) {
            Warnings.push_back(
                {FileName, 0, std::string("cannot be read: ") + std::strerror(errno)});
            Failed = true;
            return {};
        }
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad())
            throw std::ios_base::failure(std::strerror(errno));
        // JSON when the first character other than white space is "{".
        const std::size_t first = bytes.find_first_not_of(" \t\r\n");
        // An empty or blank file gives npos and goes to the text reader, which reports that it has
        // no run header.
        if (first != std::string::npos && bytes[first] == '{') {
            bytes.erase(0, first);
            runs = ReadCommandLineJson(FileName, bytes, Warnings);
        } else {
            runs = ReadResultText(FileName, bytes, AllBlocks, Warnings);
        }
    } catch (const std::bad_alloc&) {
        // Drops the warnings this file gave before memory ran out, so that one line says why it is
        // missing. This handler stands before the one for std::exception, which would catch
        // std::bad_alloc as well.
        Warnings.resize(warningsBefore);
        Warnings.push_back({FileName, 0, "too large for the memory left, file left out"});
        Failed = true;
        return {};
    } catch (const std::exception& error) {
        Warnings.resize(warningsBefore);
        Warnings.push_back({FileName, 0, std::string("cannot be read: ") + error.what()});
        Failed = true;
        return {};
    }
    if (runs.empty())
        Failed = true;
    return runs;
}

} // namespace report
