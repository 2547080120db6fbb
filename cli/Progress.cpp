/*
 * Writes the progress line of a run and estimates its remaining time. Start sets the count, the
 * plan and the clock that Entry and Settled measure against, so it comes before them; both print
 * through Show. On a terminal Show leaves the line open, and Finish, Note or the destructor clears
 * it.
 */
#include "cli/Progress.h"

#include <algorithm>
#include <cmath>

namespace cli {

TProgress::TProgress(bool Enabled, bool Terminal, std::FILE* To)
    : Enabled(Enabled), Terminal(Terminal), To(To) {}

TProgress::~TProgress() {
    Finish();
}

std::string FormatDuration(double Seconds) {
    // Rounding comes before the split into fields, so 59.6 seconds gives 60 and prints "1:00", not
    // "0:60".
    const long total = std::lround(Seconds < 0 ? 0 : Seconds);
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60,
                      total % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

double RemainingSeconds(int Done, int Count, double Elapsed, double PlannedSeconds) {
    const double pace = Done > 0 ? Elapsed / Done * (Count - Done) : -1;
    if (!(PlannedSeconds > 0))
        return pace;
    // A plan overrun with nothing done says no more than nothing does.
    if (Done <= 0 || Count <= 0)
        return PlannedSeconds > Elapsed ? PlannedSeconds - Elapsed : -1;
    const double planLeft = std::max(PlannedSeconds - Elapsed, 0.0);
    const double share = std::min(double(Done) / Count, 1.0);
    // Example: 2 of 10 done after 30 s with 100 s planned. The pace says 15 x 8 = 120 s, the plan
    // 70 s, the share is 0.2, so the result is 0.8 x 70 + 0.2 x 120 = 80 s.
    return (1 - share) * planLeft + share * pace;
}

void TProgress::Start(int Count_, double PlannedSeconds) {
    Count = Count_;
    Planned = PlannedSeconds;
    Started = std::chrono::steady_clock::now();
}

void TProgress::Show(const std::string& Counted, const std::string& What, int Done) {
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - Started).count();
    const double left = RemainingSeconds(Done, Count, elapsed, Planned);
    const std::string remaining = left < 0 ? std::string("?") : FormatDuration(left);
    std::fprintf(To, "%s[%s] %s  elapsed %s  remaining %s%s", Terminal ? "\r\033[K" : "",
                 Counted.c_str(), What.c_str(), FormatDuration(elapsed).c_str(), remaining.c_str(),
                 Terminal ? "" : "\n");
    std::fflush(To);
    LineOpen = Terminal;
}

// The entry that begins is not done yet, so Number - 1 goes into the estimate: entry 1 has no pace
// to go by.
void TProgress::Entry(int Number, const std::string& Name) {
    if (Enabled)
        Show(std::to_string(Number) + "/" + std::to_string(Count), Name, Number - 1);
}

void TProgress::Settled(int Done, const std::string& What) {
    if (Enabled)
        Show(std::to_string(Done) + "/" + std::to_string(Count) + " settled", What, Done);
}

void TProgress::Finish() {
    if (LineOpen) {
        std::fputs("\r\033[K", To);
        std::fflush(To);
        LineOpen = false;
    }
}

void TProgress::Note(const std::string& Text) {
    if (!Enabled)
        return;
    Finish();
    std::fprintf(To, "%s\n", Text.c_str());
    std::fflush(To);
}

} // namespace cli
