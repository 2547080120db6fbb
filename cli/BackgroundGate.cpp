/*
 * Gates entries in a forked process and hands their verdicts back as they arrive. Start forks and
 * pins the child, where RunGate runs the suite if asked, queues what passed for the checks in
 * batches and writes each event as a JSON line. In the parent, Take reads those lines, turns them
 * back into events and strikes an entry from FLeft at its last event. When the child closes its
 * answers, Ended reaps it and decides by what is still in FLeft between finishing, starting again
 * and giving up. The caller has to call Take until Done, as nothing is read in between.
 */
#include "cli/BackgroundGate.h"

#include "bench/ComparisonGate.h"
#include "platform/JobCount.h"
#include "validation/EntryValidation.h"

#include <nlohmann/json.hpp>
#include <poll.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace cli {

namespace {

using nlohmann::json;

const char* KindName(TGateEvent::TKind Kind) {
    switch (Kind) {
    case TGateEvent::Validated:
        return "validated";
    case TGateEvent::Passed:
        return "passed";
    case TGateEvent::Failed:
        return "failed";
    case TGateEvent::NotJudged:
        break;
    }
    return "not judged";
}

json EventLine(const TGateEvent& Event) {
    return json{{"position", Event.Position},     {"kind", KindName(Event.Kind)},
                {"test", Event.FailedTest},       {"check", Event.Check},
                {"message", Event.Message},       {"copied", Event.Copied},
                {"in_place", Event.InPlaceReason}};
}

// The reverse of EventLine, so keys and kind names must change in both. A missing key makes at()
// throw, while an unknown kind is read as not judged.
TGateEvent EventOf(const json& Line) {
    TGateEvent event;
    event.Position = Line.at("position").get<int>();
    const std::string kind = Line.at("kind").get<std::string>();
    event.Kind = kind == "validated" ? TGateEvent::Validated
                 : kind == "passed"  ? TGateEvent::Passed
                 : kind == "failed"  ? TGateEvent::Failed
                                     : TGateEvent::NotJudged;
    event.FailedTest = Line.at("test").get<int>();
    event.Check = Line.at("check").get<std::string>();
    event.Message = Line.at("message").get<std::string>();
    event.Copied = Line.at("copied").get<bool>();
    event.InPlaceReason = Line.at("in_place").get<std::string>();
    return event;
}

// dump() without an indent stays on one line and escapes newlines within texts, so a newline in
// the stream marks only the end of an event, which is where Take splits.
void Emit(int Fd, const json& Line) {
    // The caller reads to the end; a caller that has gone leaves nothing to answer.
    if (!WriteAll(Fd, Line.dump() + "\n"))
        _exit(0);
}

} // namespace

int RunGate(const TGateWork& Work, const std::vector<int>& Positions, int Fd) {
    try {
        const int checkers = static_cast<int>(AffinityCpus().size());
        std::vector<int> batch;
        // The checks of the entries in batch, side by side; the baseline's at once, so that
        // measuring can start as soon as it may.
        const auto check = [&] {
            if (batch.empty())
                return;
            std::vector<TComparisonEntry> entries;
            std::vector<bool> own;
            for (int k : batch) {
                entries.push_back(Work.Entries[static_cast<std::size_t>(k)]);
                own.push_back(Work.Own[static_cast<std::size_t>(k)]);
            }
            const std::vector<TEntryCheck> checks = CheckBeforeMeasuring(entries, own, checkers);
            for (std::size_t i = 0; i < checks.size(); ++i) {
                TGateEvent event;
                event.Position = batch[i];
                event.Kind = checks[i].NotJudged ? TGateEvent::NotJudged
                             : checks[i].Passed  ? TGateEvent::Passed
                                                 : TGateEvent::Failed;
                event.Check = checks[i].NotJudged ? "check" : checks[i].Check;
                event.Message = checks[i].Message;
                event.Copied = checks[i].Copied;
                event.InPlaceReason = checks[i].InPlaceReason;
                Emit(Fd, EventLine(event));
            }
            batch.clear();
        };
        // With 4 checkers and positions 0 to 6 queued in order, 0 is checked alone, 1 to 4
        // together, and 5 and 6 wait for the last check() after the loops.
        const auto queue = [&](int Position) {
            batch.push_back(Position);
            if (Position == 0 || static_cast<int>(batch.size()) >= checkers)
                check();
        };
        if (Work.Suite) {
            std::vector<int> indices;
            for (int k : Positions)
                indices.push_back(Work.Indices[static_cast<std::size_t>(k)]);
            // Verdicts carry the entry's index, events its position in the request. After a
            // restart Positions may hold only part of the work, so a place in indices would not do
            // as the position.
            const auto positionOf = [&](int Index) {
                for (int k : Positions)
                    if (Work.Indices[static_cast<std::size_t>(k)] == Index)
                        return k;
                return -1;
            };
            const unsigned validators =
                ValidationJobs(static_cast<unsigned>(indices.size()), unsigned(checkers));
            ValidateInOwnWorkers(indices, std::max(validators, 1u),
                                 [&](const TWorkerVerdict& Verdict) {
                                     TGateEvent event;
                                     event.Position = positionOf(Verdict.Index);
                                     event.Kind = Verdict.NotJudged ? TGateEvent::NotJudged
                                                  : Verdict.Passed  ? TGateEvent::Validated
                                                                    : TGateEvent::Failed;
                                     event.FailedTest = Verdict.FailedTest;
                                     event.Check = "validation";
                                     event.Message = Verdict.Message;
                                     // Written before queue(), which may run the checks at once
                                     // and write Passed: an entry's Validated has to come first.
                                     Emit(Fd, EventLine(event));
                                     if (Verdict.Passed)
                                         queue(event.Position);
                                 });
        } else {
            for (int k : Positions)
                queue(k);
        }
        check();
    } catch (const std::exception& Error) {
        // This line has no position; Take looks for "error" before it calls EventOf, and throws
        // the text in the caller's process.
        Emit(Fd, json{{"error", Error.what()}});
        return 3;
    }
    return 0;
}

TBackgroundGate::TBackgroundGate(TGateWork Work, std::vector<int> Cpus)
    : FWork(std::move(Work)), FCpus(std::move(Cpus)) {
    if (FCpus.empty())
        throw std::invalid_argument("The gate needs a CPU");
    // Positions are counted from Indices, and RunGate uses them unchecked on Entries and Own, so
    // the three need the same length.
    for (int k = 0; k < static_cast<int>(FWork.Indices.size()); ++k)
        FLeft.push_back(k);
    Start();
}

void TBackgroundGate::Start() {
    const std::vector<int> positions = FLeft;
    TChildOptions options;
    options.CaptureErrors = false; // what the workers report goes to standard error as it is
    // A line cut off by the end of the former process would otherwise be joined to the new one's
    // first line.
    FBuffer.clear();
    FChild = ForkChild(
        [&] {
            // Set before RunGate starts any worker, since a process inherits its parent's CPU
            // mask.
            cpu_set_t set;
            CPU_ZERO(&set);
            for (int cpu : FCpus)
                CPU_SET(cpu, &set);
            ::sched_setaffinity(0, sizeof set, &set);
            return RunGate(FWork, positions, ChildAnswerFd);
        },
        options);
    FChild.CloseRequests();
}

std::vector<TGateEvent> TBackgroundGate::Take(bool Wait) {
    std::vector<TGateEvent> events;
    if (!FChild.Running()) {
        if (!FLeft.empty())
            Ended(events); // a gate started again after its end was seen
        return events;
    }
    if (Wait) {
        pollfd fd{FChild.Answers(), POLLIN, 0};
        ::poll(&fd, 1, 100);
    }
    // The end is only noted here: lines that arrived with it are taken first, so their entries
    // leave FLeft before Ended looks at it.
    const bool open = ReadAvailable(FChild.Answers(), FBuffer);
    std::size_t line;
    // An incomplete line stays in FBuffer until a later call brings the rest.
    while ((line = FBuffer.find('\n')) != std::string::npos) {
        const json parsed = json::parse(FBuffer.substr(0, line), nullptr, false);
        FBuffer.erase(0, line + 1);
        if (parsed.is_discarded())
            continue;
        if (parsed.contains("error"))
            throw std::runtime_error(parsed["error"].get<std::string>());
        const TGateEvent event = EventOf(parsed);
        // Validated is not final. An entry whose process ends between suite and checks stays in
        // FLeft, goes through the suite again after a restart, and can so be reported Validated
        // twice.
        if (event.Kind != TGateEvent::Validated)
            FLeft.erase(std::remove(FLeft.begin(), FLeft.end(), event.Position), FLeft.end());
        events.push_back(event);
    }
    if (!open)
        Ended(events);
    return events;
}

// The gating process has closed its answers: reaped (within a few seconds, or killed), and
// started again, or its entries left not judged, when it ended before it had answered for all.
void TBackgroundGate::Ended(std::vector<TGateEvent>& Events) {
    TChildEnd end{};
    if (FChild.Running())
        end = FChild.Wait(DeadlineIn(std::chrono::seconds(5)));
    if (FLeft.empty())
        return;
    const bool fromOutside = end.Kind == TChildEnd::Signalled;
    // The kind of end counts only the first time: a signal leads to a restart, anything else
    // raises. After a restart, whatever the end, the remaining entries become not judged.
    if (!fromOutside && !FRestarted)
        throw std::runtime_error("the gating process ended before its verdicts (" + end.Text() +
                                 ")");
    if (!FRestarted) {
        FRestarted = true;
        Start();
        return;
    }
    for (int k : FLeft) {
        TGateEvent event;
        event.Position = k;
        event.Kind = TGateEvent::NotJudged;
        event.Check = "gate";
        event.Message = "the process gating it was ended (" + end.Text() + "), twice";
        Events.push_back(event);
    }
    // Done() needs FLeft empty, and a later Take would otherwise report these entries again.
    FLeft.clear();
}

} // namespace cli
