// The one way both programs validate entries (one after another here, or side by side in
// workers, an own routine's code never here) and the one start of a worker.
//
// This program is its own worker: its main asks RunAsWorkerIfAsked first, as the programs do.
#include "validation/EntryValidation.h"
#include "workers/WorkerStart.h"

#include "candidates/Catalogue.h"
#include "candidates/OwnRoutines.h"
#include "validation/ParallelValidation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string Twice(int Index, const std::string& Parameters) {
    return std::to_string(Index) + ':' + Parameters + Parameters;
}

// The jobs a worker of this program does: the validation's and "twice".
const TWorkerJobs& TestJobs() {
    static const TWorkerJobs jobs =
        JoinWorkerJobs({ValidationWorkerJobs(), {{{"twice", &Twice}}, {}}});
    return jobs;
}

// The fixture routine that copies one byte too many (tests/support): registered, never loaded
// in this process. Its index.
int RegisteredOwnRoutine() {
    static const int index = [] {
        AddOwnRoutine(std::string(FAULTY_OWN_ROUTINE) + "=Faulty_registered");
        return EntryCount() - 1;
    }();
    return index;
}

// The same object loaded in this process, as a routine author's program may do.
int LoadedOwnRoutine() {
    static const int index = [] {
        LoadOwnRoutine(std::string(FAULTY_OWN_ROUTINE) + "=Faulty_loaded");
        return EntryCount() - 1;
    }();
    return index;
}

TWorkerVerdict Verdict(int Index, bool Passed) {
    TWorkerVerdict verdict;
    verdict.Index = Index;
    verdict.Passed = Passed;
    return verdict;
}

// Hooks that log what ValidateEntries asks of them; in process an entry passes when its index
// is even, in workers when it is odd, so the verdicts tell where each entry went.
struct TLoggedHooks {
    std::vector<std::string> Log;
    std::vector<std::pair<std::vector<int>, unsigned>> WorkerRuns;

    TEntryValidationHooks Hooks() {
        TEntryValidationHooks hooks;
        hooks.InProcess = [this](int Index) {
            Log.push_back("here " + std::to_string(Index));
            return Verdict(Index, Index % 2 == 0);
        };
        hooks.InWorkers = [this](const std::vector<int>& Indices, unsigned Jobs,
                                 const TVerdictHandler& InOrder) {
            WorkerRuns.emplace_back(Indices, Jobs);
            for (int index : Indices) {
                Log.push_back("worker " + std::to_string(index));
                InOrder(Verdict(index, index % 2 != 0));
            }
        };
        hooks.Progress = [this](int Number, int Index) {
            Log.push_back("progress " + std::to_string(Number) + " " + std::to_string(Index));
        };
        return hooks;
    }

    TVerdictHandler Collect() {
        return [this](const TWorkerVerdict& V) {
            Log.push_back("verdict " + std::to_string(V.Index) + (V.Passed ? " P" : " F"));
        };
    }
};

TEST(EntryValidation, OneJobValidatesEachEntryHereInTheAskedOrder) {
    TLoggedHooks logged;
    ValidateEntries({4, 1, 7}, 1, logged.Collect(), logged.Hooks());
    EXPECT_TRUE(logged.WorkerRuns.empty());
    EXPECT_EQ(logged.Log, (std::vector<std::string>{"progress 1 4", "here 4", "verdict 4 P",
                                                    "progress 2 1", "here 1", "verdict 1 F",
                                                    "progress 3 7", "here 7", "verdict 7 F"}));
}

TEST(EntryValidation, SeveralJobsHandEveryEntryToTheWorkersAtOnce) {
    TLoggedHooks logged;
    ValidateEntries({4, 1, 7}, 3, logged.Collect(), logged.Hooks());
    ASSERT_EQ(logged.WorkerRuns.size(), 1u);
    EXPECT_EQ(logged.WorkerRuns[0].first, (std::vector<int>{4, 1, 7}));
    EXPECT_EQ(logged.WorkerRuns[0].second, 3u);
    // Progress as each verdict arrives: which entry a worker starts when is not known here.
    EXPECT_EQ(logged.Log, (std::vector<std::string>{"worker 4", "progress 1 4", "verdict 4 F",
                                                    "worker 1", "progress 2 1", "verdict 1 P",
                                                    "worker 7", "progress 3 7", "verdict 7 P"}));
}

TEST(EntryValidation, AnOwnRoutineNotLoadedHereGoesToAWorkerOfItsOwn) {
    const int own = RegisteredOwnRoutine();
    TLoggedHooks logged;
    ValidateEntries({0, own, 2}, 1, logged.Collect(), logged.Hooks());
    ASSERT_EQ(logged.WorkerRuns.size(), 1u);
    EXPECT_EQ(logged.WorkerRuns[0].first, std::vector<int>{own});
    EXPECT_EQ(logged.WorkerRuns[0].second, 1u);
    const std::string o = std::to_string(own);
    const std::string ownVerdict = "verdict " + o + (own % 2 != 0 ? " P" : " F");
    EXPECT_EQ(logged.Log, (std::vector<std::string>{"progress 1 0", "here 0", "verdict 0 P",
                                                    "progress 2 " + o, "worker " + o, ownVerdict,
                                                    "progress 3 2", "here 2", "verdict 2 P"}));
}

TEST(EntryValidation, AnOwnRoutineLoadedHereRunsHere) {
    const int own = LoadedOwnRoutine();
    TLoggedHooks logged;
    const TWorkerVerdict verdict = ValidateEntry(own, logged.Hooks());
    EXPECT_TRUE(logged.WorkerRuns.empty());
    EXPECT_EQ(verdict.Index, own);
    EXPECT_EQ(logged.Log, (std::vector<std::string>{"progress 1 " + std::to_string(own),
                                                    "here " + std::to_string(own)}));
}

TEST(EntryValidation, AnExceptionOfAHookEndsTheRun) {
    TEntryValidationHooks hooks;
    hooks.InProcess = [](int Index) {
        if (Index == 1)
            throw std::runtime_error("cannot select");
        return Verdict(Index, true);
    };
    std::vector<int> seen;
    EXPECT_THROW(
        ValidateEntries(
            {0, 1, 2}, 1, [&](const TWorkerVerdict& V) { seen.push_back(V.Index); }, hooks),
        std::runtime_error);
    EXPECT_EQ(seen, std::vector<int>{0});
}

// The whole way with the default hooks: the own routine's code runs in a worker of this
// program, whose main started it through RunAsWorkerIfAsked, and fails its first test (it writes
// the byte behind the terminator); this process never loads it.
TEST(EntryValidation, TheDefaultWayValidatesAnOwnRoutineInAWorkerOfThisProgram) {
    const int own = RegisteredOwnRoutine();
    const TWorkerVerdict verdict = ValidateEntry(own);
    EXPECT_EQ(verdict.Index, own);
    EXPECT_FALSE(verdict.Passed);
    EXPECT_EQ(verdict.FailedTest, 1) << verdict.Message;
    EXPECT_NE(verdict.Message.find("Validate1"), std::string::npos) << verdict.Message;
    EXPECT_EQ(OwnRoutines()[static_cast<std::size_t>(own - CatalogueCount)].Routine, nullptr);
}

TEST(WorkerStart, AnEntryWorkerDoesTheJobItIsAskedFor) {
    const TEntryJobResult result = RunEntryJob("twice", 3, "ab");
    ASSERT_TRUE(result.Completed) << result.Failure;
    EXPECT_EQ(result.Answer, "3:abab");
}

TEST(WorkerStart, OnlyAWorkerSwitchAsFirstArgumentMakesAWorker) {
    const std::vector<std::vector<std::string>> noWorker = {
        {},
        {"validate", "--jobs", "2"},
        {"-V"},
        {"-V", ValidationWorkerSwitch},
        {"--candidate", "x.so", EntryWorkerSwitch},
        {std::string(ValidationWorkerSwitch) + "x"},
    };
    for (const std::vector<std::string>& arguments : noWorker)
        EXPECT_FALSE(RunAsWorkerIfAsked(arguments, TestJobs(), "test").has_value())
            << (arguments.empty() ? "(none)" : arguments.front());
}

// A switch starts a worker only in a program whose tables name its job; a later table's job of
// the same name is the one that runs.
TEST(WorkerStart, TheJobsAreThoseOfTheTablesGiven) {
    EXPECT_FALSE(RunAsWorkerIfAsked({ValidationWorkerSwitch}, TWorkerJobs{}, "test").has_value());
    const TWorkerJobs joined = JoinWorkerJobs(
        {{{{"twice", &Twice}}, {}},
         {{{"twice", [](int, const std::string&) { return std::string("second"); }}}, {}}});
    ASSERT_EQ(joined.Entry.count("twice"), 1u);
    EXPECT_EQ(joined.Entry.at("twice")(1, "x"), "second");
}

TEST(WorkerStart, AValidationWorkerRefusesACandidateArgumentItCannotTake) {
    const std::string missing = "/nonexistent/routine.so";
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{ValidationWorkerSwitch, "--candidate"},
                                               {ValidationWorkerSwitch, "--candidate", missing}}) {
        const int entries = EntryCount();
        testing::internal::CaptureStderr();
        const std::optional<int> exitCode = RunAsWorkerIfAsked(arguments, TestJobs(), "prog");
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(exitCode, std::optional<int>(2)) << arguments.back();
        EXPECT_EQ(said.rfind("prog: --candidate ", 0), 0u) << said;
        EXPECT_EQ(EntryCount(), entries);
    }
}

TEST(WorkerStart, AnEntryWorkerWithoutItsJobEndsWithExitCode3) {
    EXPECT_EQ(RunAsWorkerIfAsked({EntryWorkerSwitch}, TestJobs(), "test"), std::optional<int>(3));
}

} // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> exitCode = RunAsWorkerIfAsked(
            std::vector<std::string>(argv + 1, argv + argc), TestJobs(), "validation_entry_tests"))
        return *exitCode;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
