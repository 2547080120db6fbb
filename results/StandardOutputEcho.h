// The echo of report lines on standard output that lets a terminal follow an unattended run.
#pragma once

#include <string>

// Writes Line and a line feed to standard output and flushes it. Once a write fails (the
// reader of a pipe has gone, as with `| head -1`, or the disk is full) nothing more is written:
// the echo is only a progress display and must not end or disturb the run.
void EchoToStandardOutput(const std::string& Line);

// True once a write of the echo has failed.
bool StandardOutputEchoFailed();
