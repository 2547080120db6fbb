// meridian_cli rank and compare through the gate: entries that fail validation or the
// pre-measurement pass are Failed and never ranked, own routines run from copies only when their
// code stands alone, and the exit codes say which.
#include "cli/CliReport.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

using namespace cli;

namespace {

// Each test runs the command-line program through Cli and checks the exit code and what arrives in
// Out or Err. Candidates turns fixture symbols into --candidate arguments, and Join puts argument
// lists together. JSON output is parsed and indexed by RowsByName, so a test can look up a
// measured entry as TwinCopyA/Bench_median and a failed one as CopiesNothing/Bench. No results
// pass between tests: the fixture object and its temporary folder are made anew for each.
class RankRun : public ::testing::Test {
protected:
    TRunResult Cli(std::vector<std::string> Args) {
        // Args is a copy, so putting the program path in front leaves the caller's vector as it
        // was and the same list can serve a second run.
        Args.insert(Args.begin(), MERIDIAN_CLI);
        return RunProgram(Args, {.Folder = Dir});
    }

    // Must stay above Dir: members are initialized in the order of declaration, and Dir takes its
    // value from this folder.
    TTemporaryFolder FFolder{"meridian_rank_test"};
    fs::path Dir = FFolder.Path();
};

std::vector<std::string> Candidates(std::initializer_list<const char*> Symbols) {
    std::vector<std::string> args;
    for (const char* symbol : Symbols) {
        args.push_back("--candidate");
        // One candidate is two arguments, the flag and file:symbol. "TwinCopyA" gives --candidate
        // and then the RANKING_ROUTINES path ending in :TwinCopyA. The std::string makes + a
        // concatenation, which two plain literals do not allow.
        args.push_back(std::string(RANKING_ROUTINES) + ":" + symbol);
    }
    return args;
}

std::vector<std::string> Join(std::vector<std::string> A, const std::vector<std::string>& B) {
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

// The rows of a JSON document by name.
std::map<std::string, TJson> RowsByName(const TJson& Document) {
    std::map<std::string, TJson> rows;
    // The name is the key, so a later row of the same name replaces an earlier one and count() on
    // the result is 0 or 1.
    for (const TJson& row : Document["benchmarks"])
        rows[row["name"].get<std::string>()] = row;
    return rows;
}

// One validated ranking of the reference routine and the fixtures: what passes is ranked with
// its placement, what fails is listed with its reason and gets no rank.
TEST_F(RankRun, RanksWhatPassesAndListsWhatFailsWithItsReason) {
    const TRunResult r = Cli(Join(
        {"rank", "--filter",
         "^(StrCopy_RTL_IA32|TwinCopy[AB]|RelocCopy|PcDataCopy|CopiesNothing|PageEndOverread)$",
         "--budget", "0.02", "--jobs", "2", "--format", "json"},
        Candidates({"TwinCopyA", "TwinCopyB", "RelocCopy", "PcDataCopy", "CopiesNothing",
                    "PageEndOverread"})));
    EXPECT_EQ(r.ExitCode, 1) << r.Err; // entries failed, the others are ranked
    const TJson document = TJson::parse(r.Out);
    const TJson& context = document["context"];
    EXPECT_EQ(context["meridian_command"], "rank");
    EXPECT_EQ(context["format_version"], 1);
    EXPECT_EQ(context["validated"], true);
    EXPECT_EQ(context["load_avg"].size(), 3u);
    const auto rows = RowsByName(document);

    // Failed: no Bench ratio, no rank, a reason.
    for (const char* failed : {"CopiesNothing", "PageEndOverread"}) {
        EXPECT_EQ(rows.count(std::string(failed) + "/Bench_median"), 0u) << failed;
        ASSERT_EQ(rows.count(std::string(failed) + "/Bench"), 1u) << failed;
        const TJson& row = rows.at(std::string(failed) + "/Bench");
        EXPECT_EQ(row["error_occurred"], true) << row.dump();
        EXPECT_FALSE(row["error_message"].get<std::string>().empty()) << row.dump();
        EXPECT_TRUE(row.contains("failing_test") || row.contains("failing_check")) << row.dump();
        if (row.contains("failing_test")) {
            EXPECT_GE(row["failing_test"].get<int>(), 1);
            EXPECT_LE(row["failing_test"].get<int>(), 17);
        }
    }
    // The copy-or-in-place decision: a stand-alone routine is copied; one with a relocation in
    // its bytes and one that reaches its own data through the program counter run in place, and
    // are ranked all the same.
    const std::map<std::string, std::string> placement = {{"StrCopy_RTL_IA32", "copied"},
                                                          {"TwinCopyA", "copied"},
                                                          {"TwinCopyB", "copied"},
                                                          {"RelocCopy", "in place"},
                                                          {"PcDataCopy", "in place"}};
    int ranked = 0;
    for (const auto& [name, where] : placement) {
        ASSERT_EQ(rows.count(name + "/Bench_median"), 1u) << name << "\n" << r.Out;
        const TJson& row = rows.at(name + "/Bench_median");
        EXPECT_EQ(row["placement"], where) << name;
        EXPECT_EQ(row["baseline"], "StrCopy_RTL_IA32");
        EXPECT_LE(row["ratio_low"].get<double>(), row["ratio"].get<double>());
        EXPECT_LE(row["ratio"].get<double>(), row["ratio_high"].get<double>());
        ++ranked;
    }
    EXPECT_EQ(ranked, 5);
    // Each rank range exactly as the documented rule gives it from the intervals reported:
    // rank_low = 1 + the entries whose interval lies wholly below, rank_high = 5 - those wholly
    // above; the ranks 1 to 5 in the order of the ratios.
    std::vector<std::pair<double, std::string>> byRatio;
    for (const auto& [name, where] : placement) {
        const TJson& me = rows.at(name + "/Bench_median");
        int below = 0, above = 0;
        for (const auto& [other, unused] : placement) {
            const TJson& them = rows.at(other + "/Bench_median");
            below +=
                other != name && them["ratio_high"].get<double>() < me["ratio_low"].get<double>();
            above +=
                other != name && them["ratio_low"].get<double>() > me["ratio_high"].get<double>();
        }
        EXPECT_EQ(me["rank_low"], 1 + below) << me.dump();
        EXPECT_EQ(me["rank_high"], 5 - above) << me.dump();
        byRatio.emplace_back(me["ratio"].get<double>(), name);
    }
    std::sort(byRatio.begin(), byRatio.end());
    for (std::size_t place = 0; place < byRatio.size(); ++place)
        EXPECT_EQ(rows.at(byRatio[place].second + "/Bench_median")["rank"], place + 1)
            << byRatio[place].second;
    std::map<std::string, int> inPlace;
    for (const TJson& w : context["warnings"])
        if (w["code"] == "in_place")
            for (const char* name : {"RelocCopy", "PcDataCopy", "TwinCopyA"})
                inPlace[name] += w["text"].get<std::string>().find(name) != std::string::npos;
    EXPECT_EQ(inPlace["RelocCopy"], 1);
    EXPECT_EQ(inPlace["PcDataCopy"], 1);
    EXPECT_EQ(inPlace["TwinCopyA"], 0);
}

TEST_F(RankRun, WithoutValidationThePassStillCatchesARoutineThatCopiesNothing) {
    const std::vector<std::string> args = Join(
        {"rank", "--filter", "^StrCopy_RTL_IA32$|Nothing", "--budget", "0.02", "--no-validate"},
        Candidates({"CopiesNothing"}));
    const TRunResult json = Cli(Join(args, {"--format", "json"}));
    EXPECT_EQ(json.ExitCode, 1) << json.Err;
    const TJson document = TJson::parse(json.Out);
    EXPECT_EQ(document["context"]["validated"], false);
    const auto rows = RowsByName(document);
    ASSERT_EQ(rows.count("CopiesNothing/Bench"), 1u) << json.Out;
    EXPECT_TRUE(rows.at("CopiesNothing/Bench").contains("failing_check"));
    EXPECT_EQ(rows.count("CopiesNothing/Bench_median"), 0u);

    const TRunResult text = Cli(args);
    EXPECT_EQ(text.ExitCode, 1) << text.Err;
    EXPECT_NE(text.Out.find("Not validated"), std::string::npos) << text.Out;
    EXPECT_NE(text.Out.find("CopiesNothing"), std::string::npos) << text.Out;
    EXPECT_NE(text.Out.find("Failed"), std::string::npos) << text.Out;
    // The baseline is the one entry ranked: the closing line names it and nothing after it.
    std::vector<std::string> fastest;
    std::istringstream lines(text.Out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Fastest", 0) == 0)
            fastest.push_back(line);
    EXPECT_EQ(fastest, (std::vector<std::string>{
                           "Fastest (no other entry beats them decisively): StrCopy_RTL_IA32"}))
        << text.Out;
}

TEST_F(RankRun, ABaselineThatFailsLeavesNoRatio) {
    const TRunResult r = Cli(Join({"rank", "--filter", "Twin|Nothing", "--baseline",
                                   "CopiesNothing", "--budget", "0.02", "--no-validate"},
                                  Candidates({"TwinCopyA", "CopiesNothing"})));
    // A failed entry alone gives 1, with the others still reported. Here the failed entry is the
    // one that ratios are taken against, so the run ends with 3 and names it on Err, although
    // TwinCopyA is there to be measured.
    EXPECT_EQ(r.ExitCode, 3) << r.Out;
    EXPECT_NE(r.Err.find("baseline CopiesNothing"), std::string::npos) << r.Err;
}

TEST_F(RankRun, CompareRunsThePassBeforeItMeasures) {
    const TRunResult r = Cli(Join({"compare", "--filter", "Twin|Nothing", "--baseline", "TwinCopyA",
                                   "--budget", "0.02", "--format", "json"},
                                  Candidates({"TwinCopyA", "TwinCopyB", "CopiesNothing"})));
    EXPECT_EQ(r.ExitCode, 1) << r.Err;
    const TJson document = TJson::parse(r.Out);
    EXPECT_EQ(document["context"]["meridian_command"], "compare");
    const auto rows = RowsByName(document);
    ASSERT_EQ(rows.count("CopiesNothing/Bench"), 1u) << r.Out;
    EXPECT_EQ(rows.at("CopiesNothing/Bench")["error_occurred"], true);
    EXPECT_EQ(rows.count("CopiesNothing/Sub1_median"), 0u);
    // Byte-identical routines at different places in one object, both run from copies: never
    // "faster" or "slower" than each other.
    for (const char* sub : {"Sub1", "Sub2", "Sub3", "Bench"}) {
        // TwinCopyA is the baseline, so the verdict stands in the rows of TwinCopyB, for example
        // TwinCopyB/Sub1_median.
        const std::string name = std::string("TwinCopyB/") + sub + "_median";
        ASSERT_EQ(rows.count(name), 1u) << name;
        const std::string verdict = rows.at(name)["verdict"];
        // A budget of 0.02 may leave the comparison undecided, so unclear passes as well as same.
        EXPECT_TRUE(verdict == "same" || verdict == "unclear") << name << ": " << verdict;
    }
    EXPECT_EQ(rows.at("TwinCopyB/Bench_median")["placement"], "copied");
}

TEST_F(RankRun, HelpStatesTheCostAndTheOptions) {
    const TRunResult r = Cli({"help", "rank"});
    EXPECT_EQ(r.ExitCode, 0);
    for (const char* text : {"3 x entries x budget / jobs", "--jobs", "--baseline", "--budget",
                             "--no-validate", "--iterations", "MERIDIAN_JOBS", "--workers",
                             "(default 64)", "fewer code placements and stack offsets"})
        EXPECT_NE(r.Out.find(text), std::string::npos) << text << "\n" << r.Out;
    // compare measures the same way: the same default of worker processes.
    const TRunResult compare = Cli({"help", "compare"});
    EXPECT_EQ(compare.ExitCode, 0);
    EXPECT_NE(compare.Out.find("(default 64)"), std::string::npos) << compare.Out;
}

// compare and rank deal the same rounds: the baseline and three others. With 14 others and one
// worker, a round of R rounds gives each other entry about 3 R / 14 turns and the others 3 R in
// all; had every entry a turn in every round, each would have as many as the baseline. Few
// turns an entry means all of them are kept (fewer than 5 clean ones count every turn), while
// the baseline's disturbed turns are left out, so the baseline keeps at most R.
TEST_F(RankRun, CompareAndRankDealTheBaselineAndThreeOthersARound) {
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"compare"},
          std::vector<std::string>{"rank", "--no-validate", "--iterations"}}) {
        const TRunResult r = Cli(
            Join(command, {"--filter",
                           "^(StrCopy_RTL_IA32|StrCopy_TQZ_IA32_8_[abcd]|StrCopy_RVM_IA32_[23]_["
                           "abcd]|StrCopy_RVM_IA32_1_[ab])$",
                           "--baseline", "StrCopy_RTL_IA32", "--workers", "1", "--budget", "0.01",
                           "--seed", "5", "--format", "json"}));
        ASSERT_EQ(r.ExitCode, 0) << command[0] << ": " << r.Err;
        std::map<std::string, int> turns; // per entry and sub-benchmark
        const TJson document = TJson::parse(r.Out);
        for (const TJson& row : document["benchmarks"])
            if (row["run_type"] == "iteration")
                ++turns[row["run_name"].get<std::string>()];
        for (const char* sub : {"/Sub1", "/Sub2", "/Sub3"}) {
            const int baseline = turns[std::string("StrCopy_RTL_IA32") + sub];
            int others = 0, most = 0, entries = 0;
            for (const auto& [name, count] : turns)
                if (name.ends_with(sub) && !name.starts_with("StrCopy_RTL_IA32/")) {
                    others += count;
                    most = std::max(most, count);
                    ++entries;
                }
            EXPECT_EQ(entries, 14) << command[0] << sub;
            EXPECT_LT(most, baseline) << command[0] << sub;
            EXPECT_GE(others, 2 * baseline) << command[0] << sub;
            EXPECT_LE(others, 3 * (baseline + baseline / 2)) << command[0] << sub;
        }
    }
}

} // namespace
