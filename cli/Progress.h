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
    void Start(int Count);
    // Entry Number (from 1) of the count given to Start begins.
    void Entry(int Number, const std::string& Name);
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
    std::chrono::steady_clock::time_point Started;
};

// "1:05" or "1:02:03".
std::string FormatDuration(double Seconds);

} // namespace cli
