/*
 * Decides in worker processes whether each entry may be timed, and whether from copies of its
 * code. CheckBeforeMeasuring forks a worker per entry, which loads an own routine if needed and
 * runs CheckEntry; the result travels back as bytes through Encode and Decode, because a child's
 * memory is not shared with its parent. For an own routine CheckEntry first has InPlaceReason fork
 * a further process to try copies. Both use FirstFailure, which swaps the global StrCopyFunction
 * for the length of a pass. A worker that leaves no readable answer fails its entry, unless it was
 * ended from outside.
 */
#include "bench/ComparisonGate.h"

#include "bench/CodePlacement.h"
#include "bench/StandAloneCode.h"
#include "bench/SubBenchmarks.h"
#include "candidates/OwnRoutines.h"
#include "platform/FaultGuard.h"
#include "platform/WallLimit.h"
#include "validation/ContractCheck.h"
#include "workers/ForkedWorkers.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>

namespace {

// The first thing wrong with Routine: the contract check's first violation, else the
// pre-measurement pass's failure; both empty when it passes.
TContractViolation FirstFailure(TStrCopyFunction Routine) {
    TContractViolation violation = FirstContractViolation(Routine);
    // An empty Check is the sign of success throughout these functions, so a failure has to carry
    // a name even when its message is empty.
    if (!violation.Check.empty())
        return violation;
    // The contract check takes the routine as an argument, but the pass calls whatever the global
    // points to. It is therefore replaced only for the pass and put back after success or a caught
    // exception alike, so that a second call in the same process, as for the second copy, starts
    // from the earlier value.
    const TStrCopyFunction saved = StrCopyFunction;
    StrCopyFunction = Routine;
    try {
        CheckSubBenchmarkCopies();
    } catch (const std::exception& Failure) {
        violation = {"pre-measurement pass", Failure.what()};
    }
    StrCopyFunction = saved;
    return violation;
}

namespace {

// Why an own routine's code is measured in place ("" when copies of it may be measured). The
// copies are tried in a process of their own: a copy that reads the wrong data may write
// anywhere before it faults, and must cost only the decision to copy. That process is started
// before the caller confines itself (a confined worker starts none) and confines itself
// before its first call.
std::string InPlaceReason(const TComparisonEntry& Entry) {
    // The tests that need no process come first, and each returns before anything is forked.
    if (Entry.CodeLength == 0)
        return "its symbol has no size";
    if (HasRelocationWithin(reinterpret_cast<const void*>(Entry.Routine), Entry.CodeLength))
        return "a dynamic relocation falls inside its code";
    const std::uint32_t slots = TCodePlacement::Slots(Entry.Routine, Entry.CodeLength);
    if (slots == 0)
        return "its code is too long to be copied";
    std::string reason;
    // One task, one worker at a time, at most 60 seconds. The lambda runs in the child, so it can
    // hand over its answer only through Fd; reason is filled in by the second lambda, which runs
    // in the parent.
    RunForkedWorkers(
        1, 1, 60,
        [&](int, int Fd) {
            std::string answer;
            try {
                ConfineLoadedOwnRoutines();
                TCodePlacement placement;
                std::vector<TStrCopyFunction> copies;
                // The first slot and the middle one: with 10 slots these are 0 and 5, with a
                // single slot both are 0. Both copies are placed before either is called, so that
                // NameCodeAddresses knows both address ranges when the first one fails.
                for (std::uint32_t slot : {std::uint32_t(0), slots / 2})
                    copies.push_back(placement.Place(Entry.Routine, Entry.CodeLength, slot));
                for (const auto copy : copies) {
                    const TContractViolation atCopy = FirstFailure(copy);
                    if (!atCopy.Check.empty()) {
                        answer = "a copy of its code fails the " + atCopy.Check + " check (" +
                                 NameCodeAddresses(atCopy.Message, Entry, copies) + ")";
                        break;
                    }
                }
            } catch (const std::exception& Failure) {
                answer = std::string("its code cannot be copied: ") + Failure.what();
            }
            ::_exit(WriteAll(Fd, answer.empty() ? std::string("copied") : answer) ? 0 : 1);
        },
        [&](const TForkedOutcome& Outcome) {
            // Exit code 0 means that the answer was written in full; anything but the word
            // "copied" is then the reason itself. A fault, a timeout or another exit code becomes
            // a reason too, so a failed trial costs the copies and not the entry.
            if (Outcome.Exited && Outcome.ExitCode == 0)
                reason = Outcome.Bytes == "copied" ? std::string() : Outcome.Bytes;
            else
                reason = "a copy of its code ended its process (" + Outcome.End.Text() + ")";
        });
    return reason;
}

} // namespace

TEntryCheck CheckEntry(const TComparisonEntry& Entry, bool Own) {
    TEntryCheck check;
    // This has to precede the confinement on the next line, after which no further process can be
    // started. The result is kept aside until the routine has passed where it was loaded; when it
    // fails there, the reason is dropped.
    const std::string inPlace = Own ? InPlaceReason(Entry) : std::string();
    ConfineLoadedOwnRoutines();
    const TContractViolation violation = FirstFailure(Entry.Routine);
    if (!violation.Check.empty()) {
        check.Passed = false;
        check.Check = violation.Check;
        check.Message = violation.Message;
        return check;
    }
    if (!Own) {
        check.Copied = Entry.CodeLength > 0;
        return check;
    }
    check.InPlaceReason = inPlace;
    check.Copied = inPlace.empty();
    return check;
}

// The answer as fields separated by NUL characters: passed, copied, check, message, reason.
std::string Encode(const TEntryCheck& Check) {
    std::string text;
    for (const std::string& field :
         {std::string(Check.Passed ? "1" : "0"), std::string(Check.Copied ? "1" : "0"), Check.Check,
          Check.Message, Check.InPlaceReason}) {
        // Each field is ended by a NUL, not merely separated, so empty ones survive: a pass in
        // place without any text is "1", "0" and three empty fields, still five terminators. The
        // order must match the indexes in Decode. NotJudged is not sent, since only the parent
        // sets it.
        text += field;
        text += '\0';
    }
    return text;
}

bool Decode(const std::string& Bytes, TEntryCheck& Check) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    while (at < Bytes.size()) {
        const std::size_t end = Bytes.find('\0', at);
        // Bytes after the last NUL mean an answer cut short. Check is written only once all five
        // fields are there, so a false return leaves it untouched.
        if (end == std::string::npos)
            return false;
        fields.push_back(Bytes.substr(at, end - at));
        at = end + 1;
    }
    if (fields.size() != 5)
        return false;
    Check.Passed = fields[0] == "1";
    Check.Copied = fields[1] == "1";
    Check.Check = fields[2];
    Check.Message = fields[3];
    Check.InPlaceReason = fields[4];
    return true;
}

} // namespace

std::string NameCodeAddresses(const std::string& Message, const TComparisonEntry& Entry,
                              const std::vector<TStrCopyFunction>& Copies) {
    static const std::regex address("(0x)?([0-9A-Fa-f]{8})\\b");
    std::string result;
    std::size_t last = 0;
    for (auto it = std::sregex_iterator(Message.begin(), Message.end(), address);
         it != std::sregex_iterator(); ++it) {
        // The digits are parsed without their prefix. With a copy at 0x10002000 and a CodeLength
        // of 0x80, 0x1000201a gives the offset 0x1a; 0x10002080 is one past the end and keeps its
        // text.
        const std::uintptr_t value = std::strtoul((*it)[2].str().c_str(), nullptr, 16);
        std::string replacement = it->str();
        for (const auto copy : Copies) {
            const auto begin = reinterpret_cast<std::uintptr_t>(copy);
            if (value >= begin && value < begin + Entry.CodeLength) {
                char text[32];
                std::snprintf(text, sizeof text, "+0x%x", static_cast<unsigned>(value - begin));
                replacement = Entry.Name + text;
            }
        }
        result +=
            Message.substr(last, static_cast<std::size_t>(it->position()) - last) + replacement;
        // Positions count from the start of Message, so last marks where the text not yet taken
        // over begins.
        last = static_cast<std::size_t>(it->position() + it->length());
    }
    return result + Message.substr(last);
}

std::vector<TEntryCheck> CheckBeforeMeasuring(const std::vector<TComparisonEntry>& Entries,
                                              const std::vector<bool>& IsOwn, int Jobs,
                                              double LimitSeconds) {
    std::vector<TEntryCheck> checks(Entries.size());
    const auto own = [&](std::size_t i) { return i < IsOwn.size() && IsOwn[i]; };
    // A fraction is rounded up, so 0.5 becomes 1 second and not 0.
    const std::chrono::seconds limit =
        LimitSeconds > 0 ? std::chrono::seconds(static_cast<long long>(std::ceil(LimitSeconds)))
                         : EntryWallLimit();
    // A catalogue entry's worker ended from outside is started once more, after the others;
    // ended from outside again, the entry is not judged.
    std::vector<std::size_t> tasks(Entries.size());
    for (std::size_t i = 0; i < tasks.size(); ++i)
        tasks[i] = i;
    for (int attempt = 1; attempt <= 2 && !tasks.empty(); ++attempt) {
        std::vector<std::size_t> again;
        RunForkedWorkers(
            static_cast<int>(tasks.size()), Jobs, static_cast<double>(limit.count()),
            [&](int Task, int Fd) {
                // Task numbers count within this attempt only: in the second one task 0 may stand
                // for entry 7, so every access to Entries or checks goes through tasks.
                const std::size_t i = tasks[static_cast<std::size_t>(Task)];
                TEntryCheck check;
                try {
                    TComparisonEntry entry = Entries[i];
                    // An own routine's code is loaded here, in the worker, never in the caller.
                    // It is confined once the trial of its copies has started (CheckEntry).
                    if (entry.Routine == nullptr && entry.OwnEntry >= 0) {
                        AllowOwnRoutineLoading();
                        TOwnRoutineBatch batch;
                        entry.Routine = EntryRoutine(entry.OwnEntry);
                    }
                    check = CheckEntry(entry, own(i));
                } catch (const std::exception& Failure) {
                    check.Passed = false;
                    check.Check = "pre-measurement pass";
                    check.Message = Failure.what();
                }
                ::_exit(WriteAll(Fd, Encode(check)) ? 0 : 1);
            },
            [&](const TForkedOutcome& Outcome) {
                const std::size_t i = tasks[static_cast<std::size_t>(Outcome.Task)];
                TEntryCheck& check = checks[i];
                check = TEntryCheck{};
                // A routine that calls exit(0) ends its worker with code 0 but without a full
                // answer; Decode then refuses the bytes and the entry fails below.
                if (Outcome.Exited && Outcome.ExitCode == 0 && Decode(Outcome.Bytes, check))
                    return;
                check = TEntryCheck{};
                check.Passed = false;
                if (EndedFromOutside(Outcome) && Entries[i].Catalogue) {
                    again.push_back(i);
                    // Provisional after the first attempt: the second one resets this check and
                    // fills in its own outcome.
                    check.NotJudged = true;
                    check.Message = "not judged: its worker was ended by signal " +
                                    std::to_string(Outcome.Signal) + " from outside";
                    return;
                }
                const std::string& name = Entries[i].Name;
                check.Check = "pre-measurement pass";
                check.Message = Outcome.TimedOut
                                    ? name + " did not return within " + WallLimitText(limit)
                                    : name + " ended its process (" + Outcome.End.Text() + ")";
            });
        tasks = again;
    }
    return checks;
}
