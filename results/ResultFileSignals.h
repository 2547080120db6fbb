// How a program on the core sets up its process so that result files stay whole.
#pragma once

// Call once at the start of main, before any other thread starts. It installs the program's
// signal chain (SignalChain.h) and hooks the result files' clean-up into it:
// - SIGPIPE is ignored: a closed pipe on standard output (`meridian -V | head -1`) makes the
//   write fail instead of ending the run; the echo of report lines then stops by itself.
// - SIGXFSZ is ignored: a file-size limit makes the write of a result file fail with a message
//   ("File too large"); the temporary file is removed and the old file stays.
// - SIGTERM, SIGINT and SIGHUP end the children's process groups, run the clean-up actions
//   (SignalChain.h), remove the temporary file of a save in progress, then end the program by
//   the same signal as before. A signal that was ignored at start (nohup, a background job)
//   stays ignored. SIGKILL cannot be caught: it may leave a temporary file.
// - The program's file name for the block headers is taken now, so a rebuild of the program
//   file during a run cannot change it.
void InstallResultFileSignalHandlers();
