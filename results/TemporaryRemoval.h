// The temporary file being written, removed by the signal chain's clean-up on SIGTERM, SIGINT
// and SIGHUP once InstallResultFileSignalHandlers has hooked it in. One file at a time: saves do
// not overlap.
#pragma once

// Makes Path the file to remove on those signals. Path is copied; a path too long for the
// handler's buffer is not armed.
void ArmTemporaryRemoval(const char* Path);
// No file to remove any longer (it was renamed or removed).
void DisarmTemporaryRemoval();
