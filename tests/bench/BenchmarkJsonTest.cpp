// The JSON documents' schema: every kind of row and entry and the context written and read
// back equal, the keys in the order the programs' documents have them, and what the reader
// makes of fields of the wrong type and of input that is no document.
#include "benchjson/BenchmarkJsonReader.h"
#include "benchjson/BenchmarkJsonWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace benchjson;

namespace {

// Copies what the reader hands over, so the tests can compare it after the read has finished. A
// null pointer stands for an array element that is not an object; such elements from both arrays
// go into the one NotObjects counter.
class TCollected final : public TRowSink {
public:
    std::vector<TBenchmarkRow> Rows;
    std::vector<TEntryRow> Entries;
    std::size_t NotObjects = 0;

    void BenchmarkRow(std::size_t, const TBenchmarkRow* Row) override {
        if (Row)
            Rows.push_back(*Row);
        else
            ++NotObjects;
    }
    void EntryRow(std::size_t, const TEntryRow* Row) override {
        if (Row)
            Entries.push_back(*Row);
        else
            ++NotObjects;
    }
};

// The 64 is the nesting limit; InputThatIsNoDocument builds its too deep text to go just past it.
TReadResult Read(const std::string& Text, TCollected& Sink) {
    return ReadJsonDocument(Text, Sink, 64);
}

// One row of each kind the programs write.
std::vector<TBenchmarkRow> EveryKindOfRow() {
    TBenchmarkRow iteration; // benchmark: one repetition of a sub-benchmark
    iteration.Name = "Own/Sub1";
    iteration.FamilyIndex = 3;
    // Zero is a value here, not an absence: the expected text further down has this key as 0,
    // while the aggregate row, which never sets it, has no such key.
    iteration.PerFamilyInstanceIndex = 0;
    iteration.RunName = "Own/Sub1";
    iteration.RunType = "iteration";
    iteration.Repetitions = 2;
    iteration.Threads = 1;
    iteration.RepetitionIndex = 1;
    iteration.Iterations = 12000;
    // Needs its full run of digits: a writer that rounded the time would make the row read back
    // unequal.
    iteration.RealTime = 5.307916666666666;
    iteration.CpuTime = 5.307916666666666;
    iteration.TimeUnit = "ns";
    iteration.Score = 79;
    iteration.Alignment = 'C';
    iteration.Validation = "Passed";

    // Starts as a copy, so it keeps the run fields and the alignment. The fields reset below must
    // vanish from the text altogether and come back as absent.
    TBenchmarkRow failed = iteration; // benchmark: a measurement that failed
    failed.Iterations.reset();
    failed.RealTime.reset();
    failed.CpuTime.reset();
    failed.TimeUnit.reset();
    failed.ErrorOccurred = true;
    failed.ErrorMessage = ""; // an empty message is still a field
    failed.Score = 99999;
    failed.Validation = "not validated";

    TBenchmarkRow aggregate; // compare: an aggregate with its ratio
    aggregate.Name = "StrCopy_RTL_IA32/Sub2_cv";
    aggregate.RunName = "StrCopy_RTL_IA32/Sub2";
    aggregate.RunType = "aggregate";
    aggregate.Repetitions = 600;
    aggregate.Threads = 1;
    aggregate.AggregateName = "cv";
    aggregate.AggregateUnit = "percentage";
    aggregate.Iterations = 600;
    aggregate.RealTime = 0.25;
    aggregate.CpuTime = 0.25;
    aggregate.TimeUnit = "ns";
    aggregate.Score = 128;
    aggregate.Ratio = 0.95;
    aggregate.RatioLow = 0.9;
    aggregate.RatioHigh = 1.0;
    aggregate.Verdict = "faster";
    aggregate.Baseline = "StrCopy_RTL_IA32";
    aggregate.Alignment = '0';

    TBenchmarkRow bench; // rank: an entry's Bench row with its ranks
    // Has a Score but no iterations, times or time unit, so the reader must leave those absent
    // while it fills in the ranks and the placement.
    bench.Name = "B/Bench_median";
    bench.RunName = "B/Bench";
    bench.RunType = "aggregate";
    bench.Repetitions = 256;
    bench.Threads = 1;
    bench.AggregateName = "median";
    bench.AggregateUnit = "time";
    bench.Score = 606;
    bench.Ratio = 0.82;
    bench.RatioLow = 0.79;
    bench.RatioHigh = 0.86;
    bench.Verdict = "unsettled";
    bench.Baseline = "StrCopy_RTL_IA32";
    bench.Placement = "in place";
    bench.Alignment = '8';
    bench.Rank = 2;
    bench.RankLow = 1;
    bench.RankHigh = 3;

    TBenchmarkRow failedTest; // rank: an entry the suite failed
    failedTest.Name = "D/Bench";
    failedTest.RunName = "D/Bench";
    failedTest.RunType = "iteration";
    // No repetition was run, and the zero has to survive the round trip.
    failedTest.Repetitions = 0;
    failedTest.Threads = 1;
    failedTest.ErrorOccurred = true;
    failedTest.ErrorMessage = "access violation";
    failedTest.Alignment = '4';
    failedTest.FailingTest = 16;

    // Differs from failedTest only in how the failure is named: a text in FailingCheck instead of
    // a number in FailingTest. The pair shows that the two fields are not mixed up.
    TBenchmarkRow failedCheck = failedTest; // compare: an entry the contract check failed
    failedCheck.FailingTest.reset();
    failedCheck.FailingCheck = "pre-measurement pass";

    // The order matters: KeysComeInTheOrderOfTheProgramsDocuments picks rows 0, 1 and 2 by
    // position, so a new kind belongs at the end.
    return {iteration, failed, aggregate, bench, failedTest, failedCheck};
}

// The base that EveryKindOfContext copies and alters. Its values also appear literally in the
// expected context text, so a change here has to be made there too.
TJsonContext MachineContext() {
    TJsonContext c;
    c.Date = "2027-01-04T22:58:37+00:00";
    c.HostName = "vm";
    c.Executable = "/opt/meridian_cli";
    c.NumCpus = 13;
    c.MhzPerCpu = 2596;
    // In the order type, level, size, num_sharing, as the expected context text spells them out.
    c.Caches = {{"Data", 1, 49152, 0}, {"Unified", 2, 1048576, 0}};
    c.LibraryBuildType = "release";
    c.CpuText = "AMD EPYC, 2596.1 MHz";
    c.CpuDetails = "AMD MMX SSE";
    c.CpuTag = "Blended_SSE2_AMD_F26_M2";
    c.CodeTarget = "Blended_SSE2";
    c.OsText = "Debian GNU/Linux 12 (Linux.6.1.0) x";
    c.Version = "3.8.0";
    c.Compiler = "GCC12.2.0";
    c.CompilerSettings = "R- Q- O+";
    c.MeridianCommand = "benchmark";
    c.FormatVersion = 2;
    return c;
}

// The position of a context counts: the entry test takes the first, and the key order test takes
// the third, so new kinds go at the end.
std::vector<TJsonContext> EveryKindOfContext() {
    TJsonContext validation = MachineContext(); // validate, contract, list
    validation.MeridianCommand = "validate";
    // An empty cache list must read back as empty.
    validation.Caches.clear();

    TJsonContext benchmark = MachineContext();
    // Set to false rather than left unset, as validation leaves it; the two states must stay
    // distinct when read back.
    benchmark.Validated = false;
    benchmark.Unconfined = true;

    TJsonContext budget = MachineContext(); // compare with a fixed budget
    budget.MeridianCommand = "compare";
    budget.FormatVersion = 1;
    // The members are seed, precision, max_time, looks and load_avg. A fixed budget has only the
    // seed, and the three left empty are written as null.
    budget.Measuring = TJsonMeasuring{7, std::nullopt, std::nullopt, std::nullopt, {}};
    budget.Validated = true;
    // Creates a list that is present but empty. It is written as "warnings":[], which differs from
    // having no list at all.
    budget.Warnings.emplace();

    // Copied from budget, so format version 1 and the validated flag carry over.
    TJsonContext precision = budget; // rank to a precision
    precision.MeridianCommand = "rank";
    // The seed is the largest unsigned 32-bit value, so a reader that went through a signed 32-bit
    // number would fail here.
    precision.Measuring = TJsonMeasuring{4294967295u, 2.0, 300.0, 5, {26.25, 24.5, 16.0}};
    precision.Warnings =
        std::vector<TJsonWarning>{{"busy", 2, "30 % of the turns were switched out or moved"},
                                  {"in_place", 0, "E ran where it was loaded, not from copies"}};
    return {validation, benchmark, budget, precision};
}

TEST(BenchmarkJson, EveryRowAndContextReadsBackAsItWasWritten) {
    // Both key orders are paired with each of the four contexts, giving eight documents that hold
    // the same six rows. Reading must not depend on the order of the keys.
    const std::vector<TBenchmarkRow> rows = EveryKindOfRow();
    for (const TKeyOrder order : {TKeyOrder::GoogleBenchmark, TKeyOrder::Alphabetical})
        for (const TJsonContext& context : EveryKindOfContext()) {
            std::vector<TJson> written;
            for (const TBenchmarkRow& row : rows)
                written.push_back(RowJson(row, order));
            const std::string text =
                DocumentJson(context, false, TRowArray::Benchmarks, written).dump(2);
            TCollected sink;
            const TReadResult read = Read(text, sink);
            ASSERT_EQ(read.Status, TReadResult::Read) << text;
            EXPECT_TRUE(read.HasBenchmarks);
            EXPECT_FALSE(read.HasEntries);
            EXPECT_EQ(read.Context, context) << text;
            // Stops the test on a wrong count, because the loop below indexes sink.Rows by the
            // positions in rows.
            ASSERT_EQ(sink.Rows.size(), rows.size()) << text;
            for (std::size_t i = 0; i < rows.size(); ++i)
                EXPECT_EQ(sink.Rows[i], rows[i]) << "row " << i << " of\n" << text;
        }
}

// One entry row of each kind: list's, validate's (passed, failed, not judged), contract's.
std::vector<TEntryRow> EveryKindOfEntry() {
    // The listed row has no verdict, so it takes the code length and family columns in place of
    // the verdict ones. The entry test picks rows 0, 1 and 5 of the returned list by position.
    TEntryRow listed;
    listed.Index = 76;
    listed.Name = "Own";
    listed.Alignment = '0';
    listed.CodeLength = 53;
    listed.Family = "StrCopy";

    TEntryRow passed;
    passed.Index = 0;
    passed.Name = "StrCopy_RTL_IA32";
    passed.Alignment = '0';
    passed.Verdict = "Passed";

    TEntryRow failed = passed;
    failed.Verdict = "Failed";
    failed.FailingTest = 16;
    failed.Message = "Validate16: EBX not preserved";

    TEntryRow notJudged = passed;
    notJudged.Verdict = "not judged";
    notJudged.Message = "its worker was ended from outside twice";

    TEntryRow kept = passed;
    kept.Verdict = "OK";
    // Marks a row judged by checks, although nothing failed in it. Rows that leave Failing at its
    // default get the failing_test key, as the expected text for passed shows.
    kept.Failing = TEntryRow::TFailing::Check;

    TEntryRow broken = kept;
    broken.Verdict = "Failed";
    broken.FailingCheck = "registers";
    // An empty message is not the same as none: it must read back as an empty text, not as absent.
    broken.Message = "";
    return {listed, passed, failed, notJudged, kept, broken};
}

TEST(BenchmarkJson, EveryEntryRowReadsBackAsItWasWritten) {
    const std::vector<TEntryRow> entries = EveryKindOfEntry();
    std::vector<TJson> written;
    for (const TEntryRow& row : entries)
        written.push_back(EntryRowJson(row));
    const std::string text =
        DocumentJson(EveryKindOfContext()[0], false, TRowArray::Entries, written).dump(2);
    TCollected sink;
    const TReadResult read = Read(text, sink);
    ASSERT_EQ(read.Status, TReadResult::Read);
    EXPECT_TRUE(read.HasEntries);
    EXPECT_FALSE(read.HasBenchmarks);
    ASSERT_EQ(sink.Entries.size(), entries.size()) << text;
    for (std::size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(sink.Entries[i], entries[i]) << "entry " << i << " of\n" << text;
    // A verdict names its failing test or check and message, null when there is none; the CSV
    // columns are those fields.
    EXPECT_EQ(EntryRowJson(entries[1]).dump(),
              R"({"index":0,"name":"StrCopy_RTL_IA32","alignment":"0","verdict":"Passed",)"
              R"("failing_test":null,"message":null})");
    // Row 5 is broken, whose Failing is Check, so failing_check takes the place of failing_test.
    EXPECT_EQ(EntryCsvColumns(entries[5]),
              (std::vector<std::string>{"index", "name", "alignment", "verdict", "failing_check",
                                        "message"}));
    // Row 0 is listed: without a verdict there are no columns for a failure or a message.
    EXPECT_EQ(EntryCsvColumns(entries[0]),
              (std::vector<std::string>{"index", "name", "alignment", "code_length", "family"}));
}

TEST(BenchmarkJson, KeysComeInTheOrderOfTheProgramsDocuments) {
    const std::vector<TBenchmarkRow> rows = EveryKindOfRow();
    // benchmark's rows: Google Benchmark's order, a whole number without a point, a time with
    // every digit it needs.
    EXPECT_EQ(RowJson(rows[0], TKeyOrder::GoogleBenchmark).dump(),
              R"({"name":"Own/Sub1","family_index":3,"per_family_instance_index":0,)"
              R"("run_name":"Own/Sub1","run_type":"iteration","repetitions":2,"threads":1,)"
              R"("repetition_index":1,"iterations":12000,"real_time":5.307916666666666,)"
              R"("cpu_time":5.307916666666666,"time_unit":"ns","score":79,"alignment":"C",)"
              R"("validation":"Passed"})");
    // The four reset fields leave no keys behind, not even null ones, and the error pair sits
    // between repetition_index and score.
    EXPECT_EQ(RowJson(rows[1], TKeyOrder::GoogleBenchmark).dump(),
              R"({"name":"Own/Sub1","family_index":3,"per_family_instance_index":0,)"
              R"("run_name":"Own/Sub1","run_type":"iteration","repetitions":2,"threads":1,)"
              R"("repetition_index":1,"error_occurred":true,"error_message":"","score":99999,)"
              R"("alignment":"C","validation":"not validated"})");
    // compare's and rank's: alphabetical; a ratio of 1 is still a number with a point.
    TBenchmarkRow one = rows[2];
    one.Ratio = 1.0;
    EXPECT_EQ(RowJson(one, TKeyOrder::Alphabetical).dump(),
              R"({"aggregate_name":"cv","aggregate_unit":"percentage","alignment":"0",)"
              R"("baseline":"StrCopy_RTL_IA32","cpu_time":0.25,"iterations":600,)"
              R"("name":"StrCopy_RTL_IA32/Sub2_cv","ratio":1.0,"ratio_high":1.0,)"
              R"("ratio_low":0.9,"real_time":0.25,"repetitions":600,)"
              R"("run_name":"StrCopy_RTL_IA32/Sub2","run_type":"aggregate","score":128,)"
              R"("threads":1,"time_unit":"ns","verdict":"faster"})");
    // The context: the machine's fields, the run's, the sandbox last; null for a fixed budget.
    TJsonContext context = EveryKindOfContext()[2];
    // MachineContext has two caches; one is enough to show the order of the keys inside a cache.
    context.Caches = {{"Data", 1, 49152, 0}};
    // Adds the closing "sandbox" key; without it the text would end at the warnings.
    context.Unconfined = true;
    EXPECT_EQ(ContextJson(context).dump(),
              R"({"date":"2027-01-04T22:58:37+00:00","host_name":"vm",)"
              R"("executable":"/opt/meridian_cli","num_cpus":13,"mhz_per_cpu":2596,)"
              R"("cpu_scaling_enabled":false,"caches":[{"type":"Data","level":1,)"
              R"("size":49152,"num_sharing":0}],"library_build_type":"release",)"
              R"("cpu_text":"AMD EPYC, 2596.1 MHz","cpu_details":"AMD MMX SSE",)"
              R"("cpu_tag":"Blended_SSE2_AMD_F26_M2","code_target":"Blended_SSE2",)"
              R"("os_text":"Debian GNU/Linux 12 (Linux.6.1.0) x","version":"3.8.0",)"
              R"("compiler":"GCC12.2.0","compiler_settings":"R- Q- O+",)"
              R"("meridian_command":"compare","format_version":1,"seed":7,"precision":null,)"
              R"("max_time":null,"looks":null,"load_avg":[],"validated":true,"warnings":[],)"
              R"("sandbox":"unconfined"})");
    // The 12 characters are exactly the opening brace, the context key and the brace after it, so
    // this pins the context as the first key.
    EXPECT_EQ(DocumentJson(TJsonContext(), true, TRowArray::Entries, {}).dump().substr(0, 12),
              R"({"context":{)");
    const std::string document = DocumentJson(TJsonContext(), true, TRowArray::Entries, {}).dump();
    // The brace searched for closes the context, so the rest shows that the interrupted flag and
    // then the rows follow it directly. An empty entry list is still written.
    EXPECT_EQ(document.substr(document.find("},\"interrupted\"")),
              R"(},"interrupted":true,"entries":[]})");
}

TEST(BenchmarkJson, AFieldOfTheWrongTypeReadsAsAbsent) {
    TCollected sink;
    const TReadResult read = Read(R"({"context": {"cpu_tag": 5, "meridian_cpu_tag": "old",
          "cpu": "older", "format_version": 1e7, "validated": "yes", "num_cpus": -1},
        "benchmarks": [
          {"name": 7, "score": "two", "ratio": "1", "real_time": -2, "alignment": "AB",
           "error_occurred": 1, "rank": -3, "failing_test": "Validate3"},
          {"name": "A/Sub1", "score": 1.5, "alignment": 12, "failing_test": 16,
           "failing_check": 4, "nested": {"score": 9}},
          3, [4]
        ],
        "entries": [{"name": "X", "verdict": "Passed", "alignment": 99}, "no"]})",
                                  sink);
    ASSERT_EQ(read.Status, TReadResult::Read);
    EXPECT_TRUE(read.HasBenchmarks);
    EXPECT_TRUE(read.HasEntries);
    // Older names stand in for the current ones; a format version out of range is none.
    EXPECT_EQ(read.Context.CpuTag, "old");
    // The "cpu" key fills CpuText because the document has no cpu_text. For the tag, the current
    // key is there but holds a number, and the older key is used all the same.
    EXPECT_EQ(read.Context.CpuText, "older");
    EXPECT_EQ(read.Context.FormatVersion, std::nullopt);
    EXPECT_EQ(read.Context.Validated, std::nullopt);
    // The -1 must not wrap around to a huge unsigned count.
    EXPECT_EQ(read.Context.NumCpus, 0u);
    // The array has four elements, but the 3 and the [4] are no objects and so give no row.
    ASSERT_EQ(sink.Rows.size(), 2u);
    const TBenchmarkRow& first = sink.Rows[0];
    EXPECT_EQ(first.Name, std::nullopt);
    EXPECT_EQ(first.Score, std::nullopt);
    EXPECT_EQ(first.Ratio, std::nullopt);
    EXPECT_EQ(first.RealTime, std::optional<double>(-2)); // a number, if an odd one
    // "AB" is no single digit. The field is there but unreadable, which gives '?' and not an
    // absent alignment.
    EXPECT_EQ(first.Alignment, std::optional<char>('?'));
    // The number 1 is not accepted as true.
    EXPECT_EQ(first.ErrorOccurred, std::nullopt);
    EXPECT_EQ(first.Rank, std::nullopt);
    EXPECT_EQ(first.FailingTest, std::nullopt);
    // The text under failing_test is no test number, so FailingTest stays absent and the text
    // moves here.
    EXPECT_EQ(first.FailingCheck, std::optional<std::string>("Validate3")); // older files
    const TBenchmarkRow& second = sink.Rows[1];
    EXPECT_EQ(second.Name, std::optional<std::string>("A/Sub1"));
    // The 9 in the nested object must not be taken for the row's own score either.
    EXPECT_EQ(second.Score, std::nullopt); // a score is a whole number
    // A number from an older style of row is turned into its hexadecimal digit: 12 gives 'C'.
    EXPECT_EQ(second.Alignment, std::optional<char>('C'));
    EXPECT_EQ(second.FailingTest, std::optional<std::uint64_t>(16));
    // The 4 is no text, and it does not disturb the valid test number beside it.
    EXPECT_EQ(second.FailingCheck, std::nullopt);
    // The two rows that are no objects and the entry that is none.
    EXPECT_EQ(sink.NotObjects, 3u);
    ASSERT_EQ(sink.Entries.size(), 1u);
    EXPECT_EQ(sink.Entries[0].Name, std::optional<std::string>("X"));
    // 99 is beyond a single hexadecimal digit, so it is marked as unreadable like the "AB" above.
    EXPECT_EQ(sink.Entries[0].Alignment, std::optional<char>('?'));
    EXPECT_EQ(sink.Entries[0].Verdict, std::optional<std::string>("Passed"));
}

TEST(BenchmarkJson, InputThatIsNoDocument) {
    struct TCase {
        std::string Text;
        TReadResult::TStatus Status;
    };
    // 65 nested arrays, one more than the limit of 64 that Read passes on. The brackets are
    // balanced, so depth is the only thing wrong with the text.
    const std::string deep = std::string(65, '[') + std::string(65, ']');
    // "[1, 2]" is valid JSON but no document, since the top level has to be an object. An object
    // with neither array, as in the last case, does read, and simply reports that it has no rows
    // or entries.
    for (const TCase& c :
         {TCase{"", TReadResult::NotJson}, TCase{"{\"benchmarks\": [", TReadResult::NotJson},
          TCase{"[1, 2]", TReadResult::NotJson}, TCase{"{} trailing", TReadResult::NotJson},
          TCase{"{\"context\": " + deep + "}", TReadResult::TooDeep},
          TCase{"{\"x\": 1}", TReadResult::Read}}) {
        // A fresh sink for each case, so nothing carries over from the one before.
        TCollected sink;
        const TReadResult read = Read(c.Text, sink);
        EXPECT_EQ(read.Status, c.Status) << c.Text;
        // Holds even for the text cut off inside its benchmarks array: a failed read does not
        // report the array as present.
        EXPECT_FALSE(read.HasBenchmarks) << c.Text;
        EXPECT_FALSE(read.HasEntries) << c.Text;
    }
}

} // namespace
