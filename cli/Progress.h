// Progress of a run on standard error: entry k of n, its name, elapsed and estimated remaining
// time. On a terminal the line is rewritten in place and cleared (Finish) before a result line
// is written, so a result never runs on from it; otherwise (with --progress) one line per entry.
// Disabled, it writes nothing.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace cli {

class TProgress {
public:
    TProgress(bool Enabled, bool Terminal, std::FILE* To = stderr);
    ~TProgress();
    // PlannedSeconds, when known (the estimate printed at the start), steadies the time
    // remaining while few of the Count are done (RemainingSeconds).
    void Start(int Count, double PlannedSeconds = 0);
    // Entry Number (from 1) of the count given to Start begins.
    void Entry(int Number, const std::string& Name);
    // Done of the count given to Start are settled; What says what goes on:
    // "[Done/Count settled] What  elapsed 0:12  remaining 0:40".
    void Settled(int Done, const std::string& What);
    // Clears an open progress line.
    void Finish();
    // A line about the run as a whole (what it will take), on its own line, when enabled.
    void Note(const std::string& Text);

private:
    bool Enabled;
    bool Terminal;
    std::FILE* To;
    int Count = 0;
    bool LineOpen = false;
    double Planned = 0;
    std::chrono::steady_clock::time_point Started;
    void Show(const std::string& Counted, const std::string& What, int Done);
};

// The seconds still to go when Done of Count are done after Elapsed seconds, or -1 when nothing
// says (none done and no plan). Without a plan: the pace so far, Elapsed / Done per item. With
// one: the plan's time left (never below 0) and the pace so far, weighed by the share done, so
// that the first few items, whose pace says little, cannot swing it; -1 when the plan has
// passed with none done.
double RemainingSeconds(int Done, int Count, double Elapsed, double PlannedSeconds);

// "1:05" or "1:02:03".
std::string FormatDuration(double Seconds);

} // namespace cli
