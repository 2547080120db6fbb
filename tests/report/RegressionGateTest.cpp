// The regression gate: the verdict of one entry over two rankings of one machine, the runs it
// refuses to compare, and its report.
#include "report/RegressionGate.h"

#include <gtest/gtest.h>

using namespace report;

namespace {

// Builds a measured entry. The baseline is the same in each call, so two rankings made with it are
// relative to the same routine unless a test overwrites the field. Nothing checks that Low <=
// Ratio <= High; the caller has to keep that order.
TRankedEntry Ranked(const std::string& Name, double Ratio, double Low, double High) {
    TRankedEntry entry;
    entry.Name = Name;
    entry.Ratio = Ratio;
    entry.Low = Low;
    entry.High = High;
    entry.Baseline = "StrCopy_RTL_IA32";
    return entry;
}

// Sets no ratio, interval or baseline, so a test that uses it shows that the verdict comes from
// the Failed flag and not from figures.
TRankedEntry FailedEntry(const std::string& Name, const std::string& Message) {
    TRankedEntry entry;
    entry.Name = Name;
    entry.Failed = true;
    entry.Message = Message;
    return entry;
}

// The defaults describe one machine and one command, so two calls that pass only entries give
// comparable runs. The refusal test changes one argument at a time to make a run differ in just
// that respect.
TMachineResults Ranking(std::vector<TRankedEntry> Entries, const std::string& Host = "alpha",
                        const std::string& Tag = "Blended_SSE2_AMD_F25_M17",
                        const std::string& Command = "rank") {
    TMachineResults run;
    run.FileName = Host + ".json";
    run.HostName = Host;
    run.CpuTag = Tag;
    run.Command = Command;
    run.Ranked = std::move(Entries);
    return run;
}

// Turns a verdict into words so that a failed expectation prints "slower" against "within" instead
// of two numbers. The switch has no default, which lets a compiler warn when an enumerator is
// added without a name here; a value without a case ends at "?".
const char* VerdictName(TGateVerdict Verdict) {
    switch (Verdict) {
    case gvSlower:
        return "slower";
    case gvFaster:
        return "faster";
    case gvWithin:
        return "within";
    case gvOnlyOld:
        return "only old";
    case gvOnlyNew:
        return "only new";
    case gvFailed:
        return "failed";
    }
    return "?";
}

// Tolerance is in percent (5 means 5 %), whereas the Change checked below is a fraction (0.05).
struct TVerdictCase {
    const char* What;
    double OldRatio, OldLow, OldHigh;
    double NewRatio, NewLow, NewHigh;
    double Tolerance;
    TGateVerdict Expected;
};

// Both conditions must hold for a slower or faster verdict. From 1.40 to 1.50 is +7.1 %, beyond
// the 5 % allowed, but the old interval 1.20-1.60 contains the new 1.45-1.55, so it is within.
// From 0.80 to 0.83 is +3.75 % with separate intervals: within at 5 %, slower at 3 %. Intervals
// that share only an end point, 1.05, count as overlapping.
TEST(RegressionGate, VerdictNeedsSeparateIntervalsAndAChangeBeyondTheTolerance) {
    const TVerdictCase cases[] = {
        {"10 % slower, intervals apart", 1.00, 0.98, 1.02, 1.10, 1.08, 1.12, 5, gvSlower},
        {"11 % faster, intervals apart", 0.90, 0.89, 0.91, 0.80, 0.79, 0.81, 5, gvFaster},
        {"7 % slower, intervals overlap", 1.40, 1.20, 1.60, 1.50, 1.45, 1.55, 5, gvWithin},
        {"3.75 % slower, intervals apart, 5 % allowed", 0.80, 0.79, 0.81, 0.83, 0.82, 0.84, 5,
         gvWithin},
        {"3.75 % slower, intervals apart, 3 % allowed", 0.80, 0.79, 0.81, 0.83, 0.82, 0.84, 3,
         gvSlower},
        {"10 % slower, intervals touch at 1.05", 1.00, 0.95, 1.05, 1.10, 1.05, 1.15, 5, gvWithin},
        {"2 % slower, intervals apart, nothing allowed", 1.00, 0.99, 1.01, 1.02, 1.015, 1.025, 0,
         gvSlower},
        {"3 % faster, intervals apart, 5 % allowed", 1.00, 0.99, 1.01, 0.97, 0.96, 0.98, 5,
         gvWithin},
        {"unchanged", 1.00, 0.99, 1.01, 1.00, 0.99, 1.01, 0, gvWithin},
    };
    for (const TVerdictCase& c : cases) {
        const TGateResult result = CompareRankings(
            Ranking({Ranked("MyCopy", c.OldRatio, c.OldLow, c.OldHigh)}),
            Ranking({Ranked("MyCopy", c.NewRatio, c.NewLow, c.NewHigh)}), c.Tolerance);
        // Must stop the test on failure, because the next lines index the first entry.
        ASSERT_EQ(result.Entries.size(), 1u) << c.What;
        EXPECT_STREQ(VerdictName(result.Entries[0].Verdict), VerdictName(c.Expected)) << c.What;
        // The change is signed and relative to the old ratio, 1.10 / 1.00 - 1 = 0.10, and is
        // reported for a within verdict too.
        EXPECT_NEAR(result.Entries[0].Change, c.NewRatio / c.OldRatio - 1, 1e-12) << c.What;
        EXPECT_EQ(result.AnySlower(), c.Expected == gvSlower) << c.What;
    }
}

TEST(RegressionGate, EntriesInOneRunOnlyOrFailedAreListedNotCompared) {
    const TMachineResults old =
        Ranking({Ranked("StrCopy_RTL_IA32", 1, 1, 1), Ranked("Gone", 0.5, 0.49, 0.51),
                 Ranked("Broken", 0.9, 0.89, 0.91)});
    // The order differs from the old run on purpose, and Broken has figures in the old run only.
    const TMachineResults now = Ranking(
        {Ranked("New", 2.0, 1.9, 2.1), Ranked("StrCopy_RTL_IA32", 1, 1, 1),
         FailedEntry("Broken", "Validate16: Access violation: read of address 0x5757D000")});
    const TGateResult result = CompareRankings(old, now, 5);
    // NEW's order first, then what only OLD has.
    ASSERT_EQ(result.Entries.size(), 4u);
    const std::pair<const char*, const char*> expected[] = {{"New", "only new"},
                                                            {"StrCopy_RTL_IA32", "within"},
                                                            {"Broken", "failed"},
                                                            {"Gone", "only old"}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(result.Entries[i].Name, expected[i].first);
        EXPECT_STREQ(VerdictName(result.Entries[i].Verdict), expected[i].second);
    }
    // Neither an added entry, even one with ratio 2.0, nor a failed or vanished one counts as
    // slower.
    EXPECT_FALSE(result.AnySlower());
    const std::string text = GateText(result, "old.json", "new.json", 5);
    EXPECT_NE(text.find("New\tnot compared\tonly in new.json\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Gone\tnot compared\tonly in old.json\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Broken\tnot compared\tFailed in new.json: Validate16: Access violation: "
                        "read of address 0x5757D000\n"),
              std::string::npos)
        << text;
    // The leading line break pins the sentence to the start of a line.
    EXPECT_NE(text.find("\nNo entry slower than in old.json by more than 5 %\n"), std::string::npos)
        << text;
}

// Other stays faster than the baseline at 0.60, yet is reported: each entry is measured against
// its own old ratio, 0.60 / 0.50 - 1 = +20 %.
TEST(RegressionGate, ReportNamesEverySlowerEntryWithItsChange) {
    const TMachineResults old =
        Ranking({Ranked("MyCopy", 1.00, 0.98, 1.02), Ranked("Other", 0.50, 0.49, 0.51)});
    const TMachineResults now =
        Ranking({Ranked("MyCopy", 1.10, 1.08, 1.12), Ranked("Other", 0.60, 0.59, 0.61)});
    const TGateResult result = CompareRankings(old, now, 5);
    EXPECT_EQ(SlowerEntriesText(result), "MyCopy (+10.0 %), Other (+20.0 %)");
    // Compares the whole text, so any change to the tabs, the three decimals of ratios or the one
    // decimal of changes fails here.
    EXPECT_EQ(GateText(result, "old.json", "new.json", 5),
              "Bench ratios of new.json against old.json: slower or faster where the intervals "
              "do not overlap and the ratio changed by more than 5 %\n"
              "MyCopy\tslower\t1.000 [0.980, 1.020]\t1.100 [1.080, 1.120]\t+10.0 %\n"
              "Other\tslower\t0.500 [0.490, 0.510]\t0.600 [0.590, 0.610]\t+20.0 %\n"
              "Slower than in old.json by more than 5 %: MyCopy (+10.0 %), Other (+20.0 %)\n");
}

TEST(RegressionGate, RefusesRunsThatCannotBeCompared) {
    const std::vector<TMachineResults> alpha = {Ranking({Ranked("MyCopy", 1, 0.9, 1.1)})};
    TMachineResults benchmark = Ranking({});
    benchmark.Command = "benchmark";
    TMachineResults otherBaseline = Ranking({Ranked("X", 1, 0.9, 1.1)});
    // Ranked() always fills in the usual baseline, so it has to be replaced afterwards.
    otherBaseline.Ranked[0].Baseline = "MyCopy";
    const struct {
        const char* What;
        // A list, since the cases include an input with no run and one with two; both are refused.
        std::vector<TMachineResults> New;
        const char* Expected; // a part of the refusal, "" for none
    } cases[] = {
        {"same machine, same baseline", {Ranking({Ranked("MyCopy", 1.2, 1.1, 1.3)})}, ""},
        {"compare against rank",
         {Ranking({Ranked("MyCopy", 1, 1, 1)}, "alpha", "Blended_SSE2_AMD_F25_M17", "compare")},
         ""},
        {"another host",
         {Ranking({Ranked("MyCopy", 1, 0.9, 1.1)}, "beta")},
         "OLD (old.json) is of alpha (Blended_SSE2_AMD_F25_M17), NEW (new.json) of beta "
         "(Blended_SSE2_AMD_F25_M17): ratios of two machines are not compared"},
        {"another processor",
         {Ranking({Ranked("MyCopy", 1, 0.9, 1.1)}, "alpha", "Blended_SSE2_Intel_F6_M15")},
         "of two machines"},
        {"another baseline",
         {otherBaseline},
         "OLD (old.json) is relative to the baseline StrCopy_RTL_IA32, NEW (new.json) to "
         "MyCopy"},
        {"no ranking", {benchmark}, "NEW (new.json) is no rank or compare JSON of meridian_cli"},
        {"nothing read", {}, "NEW (new.json) holds no results"},
        {"two runs", {alpha[0], alpha[0]}, "NEW (new.json) is no rank or compare JSON"},
    };
    for (const auto& c : cases) {
        const std::string refusal = GateRefusal(alpha, c.New, "old.json", "new.json");
        // An empty expectation needs its own comparison: find("") succeeds at position 0 in any
        // string, so the search below would accept any refusal.
        if (*c.Expected == '\0')
            EXPECT_EQ(refusal, "") << c.What;
        else
            EXPECT_NE(refusal.find(c.Expected), std::string::npos) << c.What << ": " << refusal;
    }
}

} // namespace
