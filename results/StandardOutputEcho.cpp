/*
 * Writes each line, its line feed and a flush in turn; the first failure sets a process-wide
 * atomic flag that silences later calls.
 */
#include "results/StandardOutputEcho.h"

#include <atomic>
#include <cstdio>

namespace {

std::atomic<bool> Failed{false};

} // namespace

void EchoToStandardOutput(const std::string& Line) {
    if (Failed.load())
        return;
    if (std::fwrite(Line.data(), 1, Line.size(), stdout) != Line.size() ||
        std::fputc('\n', stdout) == EOF || std::fflush(stdout) != 0)
        Failed.store(true);
}

bool StandardOutputEchoFailed() {
    return Failed.load();
}
