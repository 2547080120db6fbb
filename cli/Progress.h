// Progress of a run on standard error: entry k of n, its name, elapsed and estimated remaining
// time. On a terminal the line is rewritten in place; otherwise (with --progress) one line per
// entry. Disabled, it writes nothing.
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
    void Finish();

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
