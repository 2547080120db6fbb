// The one place that names the documents' fields: each row field and each context field once,
// with the writer and the reader that use those names.
#include "benchjson/BenchmarkJsonReader.h"
#include "benchjson/BenchmarkJsonWriter.h"

#include <cmath>
#include <initializer_list>
#include <utility>
#include <variant>

namespace benchjson {

namespace {

// ---- the row's fields, in Google Benchmark's order (then Meridian's own)

template <typename T> using TMember = std::optional<T> TBenchmarkRow::*;
using TAnyMember = std::variant<TMember<std::string>, TMember<std::uint64_t>, TMember<double>,
                                TMember<bool>, TMember<char>>;

// Binds one JSON key to one optional member of TBenchmarkRow. The variant keeps the member's type,
// so std::visit can hand RowJson and BenchmarkRowOf a typed member pointer and one table serves
// both directions.
struct TRowField {
    const char* Name;
    TAnyMember Member;
};

// A field added here is written and read without further code, provided its type is among those of
// TAnyMember. The CSV columns are a separate list with its own order (repetition_index before
// threads there, after it here) and do not follow this table.
const TRowField RowFields[] = {
    {"name", &TBenchmarkRow::Name},
    {"family_index", &TBenchmarkRow::FamilyIndex},
    {"per_family_instance_index", &TBenchmarkRow::PerFamilyInstanceIndex},
    {"run_name", &TBenchmarkRow::RunName},
    {"run_type", &TBenchmarkRow::RunType},
    {"repetitions", &TBenchmarkRow::Repetitions},
    {"threads", &TBenchmarkRow::Threads},
    {"repetition_index", &TBenchmarkRow::RepetitionIndex},
    {"aggregate_name", &TBenchmarkRow::AggregateName},
    {"aggregate_unit", &TBenchmarkRow::AggregateUnit},
    {"error_occurred", &TBenchmarkRow::ErrorOccurred},
    {"error_message", &TBenchmarkRow::ErrorMessage},
    {"iterations", &TBenchmarkRow::Iterations},
    {"real_time", &TBenchmarkRow::RealTime},
    {"cpu_time", &TBenchmarkRow::CpuTime},
    {"time_unit", &TBenchmarkRow::TimeUnit},
    {"score", &TBenchmarkRow::Score},
    {"alignment", &TBenchmarkRow::Alignment},
    {"validation", &TBenchmarkRow::Validation},
    {"ratio", &TBenchmarkRow::Ratio},
    {"ratio_low", &TBenchmarkRow::RatioLow},
    {"ratio_high", &TBenchmarkRow::RatioHigh},
    {"verdict", &TBenchmarkRow::Verdict},
    {"baseline", &TBenchmarkRow::Baseline},
    {"placement", &TBenchmarkRow::Placement},
    {"rank", &TBenchmarkRow::Rank},
    {"rank_low", &TBenchmarkRow::RankLow},
    {"rank_high", &TBenchmarkRow::RankHigh},
    {"failing_test", &TBenchmarkRow::FailingTest},
    {"failing_check", &TBenchmarkRow::FailingCheck},
};

// The field that older documents named the failing test or check in as text.
constexpr const char* OldFailingField = "failing_test";

// benchmark's CSV columns, Google Benchmark's order.
const char* const BenchmarkColumns[] = {"name",
                                        "family_index",
                                        "per_family_instance_index",
                                        "run_name",
                                        "run_type",
                                        "repetitions",
                                        "repetition_index",
                                        "threads",
                                        "aggregate_name",
                                        "aggregate_unit",
                                        "iterations",
                                        "real_time",
                                        "cpu_time",
                                        "time_unit",
                                        "score",
                                        "alignment",
                                        "error_occurred",
                                        "error_message",
                                        "validation"};

// ---- the entry row's fields

constexpr const char* EntryIndexKey = "index";
constexpr const char* EntryNameKey = "name";
constexpr const char* EntryAlignmentKey = "alignment";
constexpr const char* EntryCodeLengthKey = "code_length";
constexpr const char* EntryFamilyKey = "family";
constexpr const char* EntryVerdictKey = "verdict";
constexpr const char* EntryFailingTestKey = "failing_test";
constexpr const char* EntryFailingCheckKey = "failing_check";
constexpr const char* EntryMessageKey = "message";

// ---- the document's and the context's fields

constexpr const char* ContextKey = "context";
constexpr const char* InterruptedKey = "interrupted";
constexpr const char* BenchmarksKey = "benchmarks";
constexpr const char* EntriesKey = "entries";
// Arrays of entries that other tools' files hold instead.
const char* const OtherEntriesKeys[] = {"results", "validation", "validations"};

constexpr const char* DateKey = "date";
constexpr const char* HostNameKey = "host_name";
constexpr const char* ExecutableKey = "executable";
constexpr const char* NumCpusKey = "num_cpus";
constexpr const char* MhzPerCpuKey = "mhz_per_cpu";
constexpr const char* CpuScalingKey = "cpu_scaling_enabled";
constexpr const char* CachesKey = "caches";
constexpr const char* CacheTypeKey = "type";
constexpr const char* CacheLevelKey = "level";
constexpr const char* CacheSizeKey = "size";
constexpr const char* CacheSharingKey = "num_sharing";
constexpr const char* BuildTypeKey = "library_build_type";
// The first name is written; the others are read too, as older files have them.
const std::initializer_list<const char*> CpuTextKeys = {"cpu_text", "meridian_cpu",
                                                        "meridian_cpu_text", "cpu"};
const std::initializer_list<const char*> CpuDetailsKeys = {"cpu_details", "meridian_cpu_details"};
const std::initializer_list<const char*> CpuTagKeys = {"cpu_tag", "meridian_cpu_tag"};
constexpr const char* CodeTargetKey = "code_target";
const std::initializer_list<const char*> OsTextKeys = {"os_text", "meridian_os", "os"};
constexpr const char* VersionKey = "version";
constexpr const char* CompilerKey = "compiler";
constexpr const char* CompilerSettingsKey = "compiler_settings";
constexpr const char* CommandKey = "meridian_command";
constexpr const char* FormatVersionKey = "format_version";
constexpr const char* SeedKey = "seed";
constexpr const char* PrecisionKey = "precision";
constexpr const char* MaxTimeKey = "max_time";
constexpr const char* LooksKey = "looks";
constexpr const char* LoadAverageKey = "load_avg";
constexpr const char* ValidatedKey = "validated";
constexpr const char* WarningsKey = "warnings";
constexpr const char* WarningCodeKey = "code";
constexpr const char* WarningSubKey = "sub";
constexpr const char* WarningTextKey = "text";
constexpr const char* SandboxKey = "sandbox";
constexpr const char* UnconfinedText = "unconfined";

// A missing number becomes an explicit null, so the key is still present; NumberOf turns the null
// back into an empty optional.
TJson Nullable(const std::optional<double>& Value) {
    return Value ? TJson(*Value) : TJson();
}

} // namespace

// ---- writing

TJson RowJson(const TBenchmarkRow& Row, TKeyOrder Order) {
    TJson row = TJson::object();
    for (const TRowField& field : RowFields)
        std::visit(
            [&](auto Member) {
                const auto& value = Row.*Member;
                if (!value)
                    return;
                // The JSON library treats a char as an integer: '4' would be written as 52. As a
                // one-character string it comes back through AlignmentOf unchanged.
                if constexpr (std::is_same_v<std::decay_t<decltype(*value)>, char>)
                    row[field.Name] = std::string(1, *value);
                else
                    row[field.Name] = *value;
            },
            field.Member);
    // The detour through nlohmann::json is what sorts the keys: aggregate_name then comes before
    // name, although the table lists name first.
    if (Order == TKeyOrder::Alphabetical)
        return TJson(nlohmann::json(row)); // a std::map's order
    return row;
}

// Index, name, alignment, code length and family are left out when empty. Verdict decides about a
// group of three: without it neither a failing key nor a message is written, even when those
// members hold values.
TJson EntryRowJson(const TEntryRow& Row) {
    TJson row = TJson::object();
    if (Row.Index)
        row[EntryIndexKey] = *Row.Index;
    if (Row.Name)
        row[EntryNameKey] = *Row.Name;
    if (Row.Alignment)
        row[EntryAlignmentKey] = std::string(1, *Row.Alignment);
    if (Row.CodeLength)
        row[EntryCodeLengthKey] = *Row.CodeLength;
    if (Row.Family)
        row[EntryFamilyKey] = *Row.Family;
    if (Row.Verdict) {
        row[EntryVerdictKey] = *Row.Verdict;
        // Exactly one of the two failing keys appears, with null when its member is empty.
        // EntryRowOf tells the two shapes apart by which key is there, so the null must not be
        // dropped.
        if (Row.Failing == TEntryRow::TFailing::Test)
            row[EntryFailingTestKey] = Row.FailingTest ? TJson(*Row.FailingTest) : TJson();
        else
            row[EntryFailingCheckKey] = Row.FailingCheck ? TJson(*Row.FailingCheck) : TJson();
        row[EntryMessageKey] = Row.Message ? TJson(*Row.Message) : TJson();
    }
    return row;
}

// The fields set without a condition are written even when empty or 0; the ones behind an if
// appear only when the caller supplied them, and a reader can tell the difference.
TJson ContextJson(const TJsonContext& c) {
    TJson context = TJson::object();
    context[DateKey] = c.Date;
    context[HostNameKey] = c.HostName;
    context[ExecutableKey] = c.Executable;
    context[NumCpusKey] = c.NumCpus;
    context[MhzPerCpuKey] = c.MhzPerCpu;
    context[CpuScalingKey] = c.CpuScalingEnabled;
    TJson caches = TJson::array();
    for (const TJsonCache& cache : c.Caches)
        caches.push_back(TJson{{CacheTypeKey, cache.Type},
                               {CacheLevelKey, cache.Level},
                               {CacheSizeKey, cache.Size},
                               {CacheSharingKey, cache.NumSharing}});
    context[CachesKey] = caches;
    context[BuildTypeKey] = c.LibraryBuildType;
    // A new spelling must go to the front of its list and the old one stay behind it, or older
    // files lose the field on reading.
    context[*CpuTextKeys.begin()] = c.CpuText;
    context[*CpuDetailsKeys.begin()] = c.CpuDetails;
    context[*CpuTagKeys.begin()] = c.CpuTag;
    context[CodeTargetKey] = c.CodeTarget;
    context[*OsTextKeys.begin()] = c.OsText;
    context[VersionKey] = c.Version;
    context[CompilerKey] = c.Compiler;
    context[CompilerSettingsKey] = c.CompilerSettings;
    context[CommandKey] = c.MeridianCommand;
    if (c.FormatVersion)
        context[FormatVersionKey] = *c.FormatVersion;
    if (c.Measuring) {
        const TJsonMeasuring& m = *c.Measuring;
        // Seed is written whenever this group is, while precision, time and looks may be null.
        // ContextOf takes the presence of the seed as the sign that the group exists.
        context[SeedKey] = m.Seed;
        context[PrecisionKey] = Nullable(m.Precision);
        context[MaxTimeKey] = Nullable(m.MaxTime);
        context[LooksKey] = m.Looks ? TJson(*m.Looks) : TJson();
        TJson loads = TJson::array();
        for (double load : m.LoadAverage)
            loads.push_back(load);
        context[LoadAverageKey] = loads;
    }
    if (c.Validated)
        context[ValidatedKey] = *c.Validated;
    // An empty list is written as [] and a missing one not at all; ContextOf keeps the two apart.
    if (c.Warnings) {
        TJson warnings = TJson::array();
        for (const TJsonWarning& w : *c.Warnings)
            warnings.push_back(
                TJson{{WarningCodeKey, w.Code}, {WarningSubKey, w.Sub}, {WarningTextKey, w.Text}});
        context[WarningsKey] = warnings;
    }
    if (c.Unconfined)
        context[SandboxKey] = UnconfinedText;
    return context;
}

// Array chooses the key under which Rows stand, and that key alone tells TJsonEvents later whether
// to build TBenchmarkRow or TEntryRow objects. Rows must therefore come from the matching one of
// RowJson and EntryRowJson.
TJson DocumentJson(const TJsonContext& Context, bool Interrupted, TRowArray Array,
                   const std::vector<TJson>& Rows) {
    TJson document = TJson::object();
    document[ContextKey] = ContextJson(Context);
    document[InterruptedKey] = Interrupted;
    document[Array == TRowArray::Benchmarks ? BenchmarksKey : EntriesKey] = Rows;
    return document;
}

std::vector<std::string> BenchmarkCsvColumns() {
    return {std::begin(BenchmarkColumns), std::end(BenchmarkColumns)};
}

// Gets the names by running a filled-in copy through EntryRowJson and collecting the keys, so the
// CSV header cannot drift from the JSON fields. Index, name and alignment are forced in;
// code_length, family and the verdict group appear only if Shape has them. A Shape with just a
// verdict and Failing set to Check gives index, name, alignment, verdict, failing_check and
// message.
std::vector<std::string> EntryCsvColumns(const TEntryRow& Shape) {
    TEntryRow row = Shape;
    // Every field the shape has, with a value or without.
    row.Index = row.Index.value_or(0);
    row.Name = row.Name.value_or("");
    row.Alignment = row.Alignment.value_or('0');
    const TJson json = EntryRowJson(row);
    std::vector<std::string> columns;
    for (const auto& field : json.items())
        columns.push_back(field.key());
    return columns;
}

// ---- reading

namespace {

// A scalar of the stream, with the kind the parser saw.
struct TScalar {
    enum TKind { skNull, skBool, skUnsigned, skInteger, skFloat, skString } Kind = skNull;
    bool Bool = false;
    std::uint64_t Unsigned = 0;
    // Filled for all three number kinds, so NumberOf needs no case per kind. Integers above 2^53
    // may be rounded here, which is why whole numbers such as the seed are taken from Unsigned.
    double Number = 0;
    std::string Text;
};
using TFlatObject = std::vector<std::pair<std::string, TScalar>>;

// Linear search; of duplicate keys the first wins. The pointer is into Object and holds only until
// Object is changed or destroyed.
const TScalar* Find(const TFlatObject& Object, const char* Key) {
    for (const auto& [key, value] : Object)
        if (key == Key)
            return &value;
    return nullptr;
}

std::optional<std::string> TextOf(const TFlatObject& Object, const char* Key) {
    const TScalar* found = Find(Object, Key);
    if (!found || found->Kind != TScalar::skString)
        return std::nullopt;
    return found->Text;
}

// The first of Keys that Object holds as a string, else "".
std::string FirstText(const TFlatObject& Object, std::initializer_list<const char*> Keys) {
    // An empty string counts as found and ends the search, while a key holding another kind is
    // passed over: with cpu_text a number and cpu a string, the result is cpu's.
    for (const char* key : Keys)
        if (auto text = TextOf(Object, key))
            return *text;
    return "";
}

// Any number, when finite.
std::optional<double> NumberOf(const TFlatObject& Object, const char* Key) {
    const TScalar* found = Find(Object, Key);
    if (!found || found->Kind == TScalar::skNull || found->Kind == TScalar::skBool ||
        found->Kind == TScalar::skString || !std::isfinite(found->Number))
        return std::nullopt;
    return found->Number;
}

// A whole number from 0 on, as the parser reads one.
std::optional<std::uint64_t> UnsignedOf(const TFlatObject& Object, const char* Key) {
    const TScalar* found = Find(Object, Key);
    // The parser reports -3 as skInteger and 3.0 as skFloat, so both are refused here although
    // NumberOf accepts them.
    if (!found || found->Kind != TScalar::skUnsigned)
        return std::nullopt;
    return found->Unsigned;
}

std::optional<bool> BoolOf(const TFlatObject& Object, const char* Key) {
    const TScalar* found = Find(Object, Key);
    if (!found || found->Kind != TScalar::skBool)
        return std::nullopt;
    return found->Bool;
}

// The alignment digit: a text of one character, or a number 0 .. 15; '?' for anything else.
std::optional<char> AlignmentOf(const TFlatObject& Object, const char* Key) {
    const TScalar* found = Find(Object, Key);
    if (!found)
        return std::nullopt;
    if (found->Kind == TScalar::skString && found->Text.size() == 1)
        return found->Text[0];
    // The number 10 becomes 'A', the same digit that a text "A" gives. A null or the text "12"
    // ends in '?', and only a key that is not there leaves the alignment empty.
    if (found->Kind == TScalar::skUnsigned && found->Unsigned < 16)
        return "0123456789ABCDEF"[found->Unsigned];
    return '?';
}

// One overload per member type of TAnyMember: the type of the member that std::visit passes in
// BenchmarkRowOf picks the kind of value accepted. A value that does not fit leaves the member
// empty, except in the char overload, which yields '?'.
void ReadField(const TFlatObject& Object, const char* Key, std::optional<std::string>& Value) {
    Value = TextOf(Object, Key);
}
void ReadField(const TFlatObject& Object, const char* Key, std::optional<std::uint64_t>& Value) {
    Value = UnsignedOf(Object, Key);
}
void ReadField(const TFlatObject& Object, const char* Key, std::optional<double>& Value) {
    Value = NumberOf(Object, Key);
}
void ReadField(const TFlatObject& Object, const char* Key, std::optional<bool>& Value) {
    Value = BoolOf(Object, Key);
}
void ReadField(const TFlatObject& Object, const char* Key, std::optional<char>& Value) {
    Value = AlignmentOf(Object, Key);
}

TBenchmarkRow BenchmarkRowOf(const TFlatObject& Object) {
    TBenchmarkRow row;
    for (const TRowField& field : RowFields)
        std::visit([&](auto Member) { ReadField(Object, field.Name, row.*Member); }, field.Member);
    // A text under failing_test fills FailingCheck only when the row has no failing_check text of
    // its own; a number there is left alone, since TextOf accepts strings only.
    if (!row.FailingCheck)
        row.FailingCheck = TextOf(Object, OldFailingField);
    return row;
}

TEntryRow EntryRowOf(const TFlatObject& Object) {
    TEntryRow row;
    row.Index = UnsignedOf(Object, EntryIndexKey);
    row.Name = TextOf(Object, EntryNameKey);
    row.Alignment = AlignmentOf(Object, EntryAlignmentKey);
    row.CodeLength = UnsignedOf(Object, EntryCodeLengthKey);
    row.Family = TextOf(Object, EntryFamilyKey);
    row.Verdict = TextOf(Object, EntryVerdictKey);
    // Presence of the keys decides, not their values: EntryRowJson writes failing_check as null
    // when its member is empty, and such a row must still read as Check. With both keys or
    // neither, Failing keeps its initial value.
    if (Find(Object, EntryFailingCheckKey) && !Find(Object, EntryFailingTestKey))
        row.Failing = TEntryRow::TFailing::Check;
    row.FailingTest = UnsignedOf(Object, EntryFailingTestKey);
    row.FailingCheck = TextOf(Object, EntryFailingCheckKey);
    row.Message = TextOf(Object, EntryMessageKey);
    return row;
}

// The context's arrays as they were read: of scalars (load_avg) or of flat objects (caches,
// warnings).
struct TContextArrays {
    std::vector<std::pair<std::string, std::vector<TScalar>>> Scalars;
    std::vector<std::pair<std::string, std::vector<TFlatObject>>> Objects;

    template <typename T>
    static const std::vector<T>* Find(const std::vector<std::pair<std::string, std::vector<T>>>& In,
                                      const char* Key) {
        for (const auto& [key, items] : In)
            if (key == Key)
                return &items;
        return nullptr;
    }
};

// Turns the collected scalars and arrays into a TJsonContext without raising on bad fields: a
// missing or ill-typed text becomes "", a count 0 and a flag false, while format version,
// measuring, validated and warnings stay empty, so a caller can still see that they were not
// given.
TJsonContext ContextOf(const TFlatObject& c, const TContextArrays& Arrays) {
    TJsonContext context;
    context.Date = FirstText(c, {DateKey});
    context.HostName = FirstText(c, {HostNameKey});
    context.Executable = FirstText(c, {ExecutableKey});
    context.NumCpus = UnsignedOf(c, NumCpusKey).value_or(0);
    if (const TScalar* mhz = Find(c, MhzPerCpuKey)) {
        if (mhz->Kind == TScalar::skUnsigned || mhz->Kind == TScalar::skInteger)
            context.MhzPerCpu = static_cast<std::int64_t>(mhz->Number);
    }
    context.CpuScalingEnabled = BoolOf(c, CpuScalingKey).value_or(false);
    if (const auto* caches = TContextArrays::Find(Arrays.Objects, CachesKey))
        for (const TFlatObject& cache : *caches)
            context.Caches.push_back({FirstText(cache, {CacheTypeKey}),
                                      UnsignedOf(cache, CacheLevelKey).value_or(0),
                                      UnsignedOf(cache, CacheSizeKey).value_or(0),
                                      UnsignedOf(cache, CacheSharingKey).value_or(0)});
    context.LibraryBuildType = FirstText(c, {BuildTypeKey});
    context.CpuText = FirstText(c, CpuTextKeys);
    context.CpuDetails = FirstText(c, CpuDetailsKeys);
    context.CpuTag = FirstText(c, CpuTagKeys);
    context.CodeTarget = FirstText(c, {CodeTargetKey});
    context.OsText = FirstText(c, OsTextKeys);
    context.Version = FirstText(c, {VersionKey});
    context.Compiler = FirstText(c, {CompilerKey});
    context.CompilerSettings = FirstText(c, {CompilerSettingsKey});
    context.MeridianCommand = FirstText(c, {CommandKey});
    const std::optional<double> format = NumberOf(c, FormatVersionKey);
    // The range is checked before the cast, because converting a double that int cannot hold is
    // undefined. 2.7 becomes 2; -1 and 2000000 leave the version empty.
    if (format && *format >= 0 && *format <= 1e6)
        context.FormatVersion = static_cast<int>(*format);
    // The seed is the key to the whole group: without a valid one, precision, max_time, looks and
    // load_avg are ignored even when present, and Measuring stays empty.
    if (const auto seed = UnsignedOf(c, SeedKey)) {
        TJsonMeasuring m;
        m.Seed = *seed;
        m.Precision = NumberOf(c, PrecisionKey);
        m.MaxTime = NumberOf(c, MaxTimeKey);
        m.Looks = UnsignedOf(c, LooksKey);
        if (const auto* loads = TContextArrays::Find(Arrays.Scalars, LoadAverageKey))
            for (const TScalar& load : *loads)
                if (load.Kind == TScalar::skUnsigned || load.Kind == TScalar::skInteger ||
                    load.Kind == TScalar::skFloat)
                    m.LoadAverage.push_back(load.Number);
        context.Measuring = m;
    }
    context.Validated = BoolOf(c, ValidatedKey);
    if (const auto* warnings = TContextArrays::Find(Arrays.Objects, WarningsKey)) {
        context.Warnings.emplace();
        for (const TFlatObject& w : *warnings)
            context.Warnings->push_back({FirstText(w, {WarningCodeKey}),
                                         UnsignedOf(w, WarningSubKey).value_or(0),
                                         FirstText(w, {WarningTextKey})});
    } else if (TContextArrays::Find(Arrays.Scalars, WarningsKey)) {
        // Open files each context array under Scalars until its first object arrives, so an empty
        // array is found here. Without this branch, a document with no warnings would look like
        // one that never recorded them.
        context.Warnings.emplace(); // an empty array
    }
    context.Unconfined = TextOf(c, SandboxKey) == std::optional<std::string>(UnconfinedText);
    return context;
}

bool IsEntriesKey(const std::string& Key) {
    if (Key == EntriesKey)
        return true;
    for (const char* other : OtherEntriesKeys)
        if (Key == other)
            return true;
    return false;
}

// The parser's events. Depth 1 is the document, 2 the context or an array of rows, 3 a row (or
// an array of the context), 4 an object in an array of the context.
class TJsonEvents final : public nlohmann::json_sax<nlohmann::json> {
public:
    // Sink is kept as a reference and called during parsing, so it must outlive this object. Rows
    // go to it one at a time as each is closed; only the context is collected here, for
    // ReadJsonDocument to convert once parsing has ended.
    TJsonEvents(TRowSink& Sink, int MaxDepth) : FSink(Sink), FMaxDepth(MaxDepth) {}

    TFlatObject Context;
    TContextArrays ContextArrays;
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
        // A key arrives before its value, so it is stored by level until the value's event needs
        // it. Within an array of the context FKey is not overwritten, since keys at depth 4 go to
        // FItemKey; Open relies on that when it files the array a second time.
        if (FDepth == 1)
            FTopKey = Key;
        else if (FDepth == 2 || (FDepth == 3 && FInRow))
            FKey = Key;
        else if (FDepth == 4 && FInItem)
            FItemKey = Key;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    enum TArray { taNone, taBenchmarks, taEntries };
    enum TContextArray { caNone, caScalars, caObjects };

    bool Open(bool Array) {
        // The level is counted before the test, so MaxDepth 4 admits four nested containers and
        // the fifth stops the parse. Ignored parts of the document count too.
        if (++FDepth > FMaxDepth) {
            TooDeep = true;
            return false;
        }
        if (FDepth == 1) {
            TopIsObject = !Array;
        } else if (FDepth == 2) {
            FArray = taNone;
            FInContext = false;
            // FTopKey names the value being opened. Of the arrays with an entries name the first
            // is taken and later ones are skipped: after entries, an array named results gives no
            // rows.
            if (Array && FTopKey == BenchmarksKey) {
                FArray = taBenchmarks;
                HasBenchmarks = true;
            } else if (Array && !HasEntries && IsEntriesKey(FTopKey)) {
                FArray = taEntries;
                HasEntries = true;
            } else if (!Array && FTopKey == ContextKey) {
                FInContext = true;
            }
        } else if (FDepth == 3 && FArray != taNone) {
            if (Array) {
                // An array in place of a row is reported as a null row; its contents match no
                // branch of Scalar and are dropped.
                Row(nullptr);
            } else {
                FInRow = true;
                FRow.clear();
            }
        } else if (FDepth == 3 && FInContext && Array) {
            FContextArray = caScalars;
            ContextArrays.Scalars.emplace_back(FKey, std::vector<TScalar>());
        } else if (FDepth == 4 && FContextArray != caNone && !Array) {
            // For caches given as [{...}, {...}] the first object moves the entry from Scalars to
            // Objects, and the second finds caObjects and only adds to it. The removed entry is
            // the last one, because the array being read was the latest to be appended.
            if (FContextArray == caScalars) {
                // An array of objects after all: it moves to the objects.
                ContextArrays.Scalars.pop_back();
                ContextArrays.Objects.emplace_back(FKey, std::vector<TFlatObject>());
                FContextArray = caObjects;
            }
            FInItem = true;
            FItem.clear();
        }
        return true;
    }
    bool Close() {
        // FDepth still has the level being closed; it goes down at the end. The flags make sure
        // that only the container that opened a row or an item finishes it, so an object nested
        // deeper in a row closes without effect.
        if (FDepth == 3 && FInRow) {
            FInRow = false;
            // Must run while FArray is still set, since Row uses it to choose the row type.
            Row(&FRow);
            FRow.clear();
        } else if (FDepth == 3 && FContextArray != caNone) {
            FContextArray = caNone;
        } else if (FDepth == 4 && FInItem) {
            FInItem = false;
            ContextArrays.Objects.back().second.push_back(std::move(FItem));
            FItem.clear();
        } else if (FDepth == 2) {
            FArray = taNone;
            FInContext = false;
        }
        --FDepth;
        return true;
    }
    // Files a value by where it stands. A scalar among the rows counts as a null row; one at a
    // place no branch names, such as a value nested inside a row's field, is dropped, and the row
    // then lacks that field.
    bool Scalar(TScalar&& Value) {
        if (FDepth == 2 && FInContext)
            Context.emplace_back(FKey, std::move(Value));
        else if (FDepth == 2 && FArray != taNone)
            Row(nullptr);
        else if (FDepth == 3 && FInRow)
            FRow.emplace_back(FKey, std::move(Value));
        else if (FDepth == 3 && FContextArray == caScalars)
            ContextArrays.Scalars.back().second.push_back(std::move(Value));
        else if (FDepth == 4 && FInItem)
            FItem.emplace_back(FItemKey, std::move(Value));
        return true;
    }
    // Converts the finished object and passes it to the sink. The converted row is a local, so the
    // pointer is good only during the call and a sink must copy what it keeps. A null row uses up
    // an index as well, so [{...}, 5, {...}] as the only row array reports 0, 1 and 2.
    void Row(const TFlatObject* Object) {
        if (FArray == taBenchmarks) {
            if (Object == nullptr) {
                FSink.BenchmarkRow(FIndex++, nullptr);
            } else {
                const TBenchmarkRow row = BenchmarkRowOf(*Object);
                FSink.BenchmarkRow(FIndex++, &row);
            }
        } else if (FArray == taEntries) {
            if (Object == nullptr) {
                FSink.EntryRow(FIndex++, nullptr);
            } else {
                const TEntryRow row = EntryRowOf(*Object);
                FSink.EntryRow(FIndex++, &row);
            }
        }
    }

    TRowSink& FSink;
    int FMaxDepth;
    int FDepth = 0;
    std::string FTopKey, FKey, FItemKey;
    TArray FArray = taNone;
    TContextArray FContextArray = caNone;
    bool FInContext = false, FInRow = false, FInItem = false;
    std::size_t FIndex = 0;
    TFlatObject FRow, FItem;
};

} // namespace

// Rows reach Sink while the text is still being parsed, so a document that breaks off halfway has
// already delivered its earlier rows; a caller must look at Status before relying on them. The
// context is not available during those calls, only in the result afterwards.
TReadResult ReadJsonDocument(const std::string& Utf8Text, TRowSink& Sink, int MaxDepth) {
    TJsonEvents events(Sink, MaxDepth);
    const bool parsed = nlohmann::json::sax_parse(Utf8Text, &events);
    TReadResult result;
    // Tested first, because stopping at the depth limit also makes parsed false.
    if (events.TooDeep) {
        result.Status = TReadResult::TooDeep;
        return result;
    }
    // A valid document that is an array or a lone scalar is treated like a parse failure: the
    // result goes back as constructed.
    if (!parsed || !events.TopIsObject)
        return result;
    result.Status = TReadResult::Read;
    result.HasBenchmarks = events.HasBenchmarks;
    result.HasEntries = events.HasEntries;
    result.Context = ContextOf(events.Context, events.ContextArrays);
    return result;
}

} // namespace benchjson
