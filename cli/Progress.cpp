#include "cli/Progress.h"

#include <cmath>

namespace cli {

TProgress::TProgress(bool Enabled, bool Terminal, std::FILE* To)
    : Enabled(Enabled), Terminal(Terminal), To(To) {}

TProgress::~TProgress() {
    Finish();
}

std::string FormatDuration(double Seconds) {
    const long total = std::lround(Seconds < 0 ? 0 : Seconds);
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60,
                      total % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

void TProgress::Start(int Count_) {
    Count = Count_;
    Started = std::chrono::steady_clock::now();
}

void TProgress::Entry(int Number, const std::string& Name) {
    if (!Enabled)
        return;
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - Started).count();
    const int done = Number - 1;
    const std::string remaining =
        done > 0 ? FormatDuration(elapsed / done * (Count - done)) : std::string("?");
    std::fprintf(To, "%s[%d/%d] %s  elapsed %s  remaining %s%s", Terminal ? "\r\033[K" : "", Number,
                 Count, Name.c_str(), FormatDuration(elapsed).c_str(), remaining.c_str(),
                 Terminal ? "" : "\n");
    std::fflush(To);
    LineOpen = Terminal;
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
