// Where a run's output goes, set up before the first entry runs, and what stays of it when the
// run is interrupted.
//
// Standard output (no --out, or --out -) receives the streamed part at once, one write per
// entry, so a reader of a pipe sees each entry's lines as soon as the entry is done. A file
// (--out FILE) is resolved and its temporary file created beside it when the output is set up,
// so a folder that does not exist or cannot be written ends the run before any work; the file
// is replaced only at the end, by renaming the temporary over it, and then holds the same bytes
// standard output would have received.
//
// If the program is ended by SIGINT, SIGTERM or SIGHUP, Interrupted() (a clean-up action of the
// signal chain, registered while the object lives) completes the output with what the run has
// finished: on standard output the interrupted document set last (the finished JSON entries;
// nothing for text and CSV, whose lines are out already); in the file everything streamed so far
// plus that document, renamed over the target. An output that keeps nothing of an unfinished run
// (compare, rank) gets one line on standard error instead, and its temporary file goes.
#pragma once

#include "results/FileReplace.h"

#include <atomic>
#include <deque>
#include <string>

namespace cli {

class TRunOutput {
public:
    // Out: "" or "-" for standard output, else the file to replace. KeepsPartial: whether an
    // interrupted run leaves what it finished. Raises EFileError naming the file and its folder
    // when the file cannot be set up.
    TRunOutput(const std::string& Out, bool KeepsPartial, const std::string& CommandName);
    // Removes the temporary file unless the output was committed.
    ~TRunOutput();
    TRunOutput(const TRunOutput&) = delete;
    TRunOutput& operator=(const TRunOutput&) = delete;

    bool ToStandardOutput() const { return !FToFile; }

    // Bytes that are final: written to standard output at once, or kept for the file.
    void Stream(const std::string& Bytes);
    // What completes the streamed bytes if the run ends now (the JSON of the finished entries
    // marked interrupted); replaces the one set before.
    void SetInterruptedEnding(std::string Bytes);
    // The end of a complete run: Bytes after the streamed ones; the file is renamed over its
    // target. Raises EFileError when it cannot be written.
    void Commit(const std::string& Bytes);

    // The signal handler's part: async-signal-safe. After Commit began, and when standard
    // output has lost its reader, it only removes the temporary file.
    void Interrupted() noexcept;

private:
    enum TState { osRunning, osFinishing, osInterrupted };

    void Publish();

    TPreparedFile FFile;  // the temporary beside the file, read by the handler
    bool FToFile = false; // false for standard output
    int FAction = -1;     // the clean-up action's handle
    bool FKeepsPartial;
    char FNothingLine[160] = {}; // what standard error gets when nothing is kept
    std::string FStreamed;       // the file's final bytes so far
    std::string FEnding;
    // What the handler writes, complete before it is published. Two generations are kept, so
    // a handler on another thread never reads a text that is being freed.
    std::deque<std::string> FSnapshots;
    std::atomic<const std::string*> FSnapshot{nullptr};
    std::atomic<int> FState{osRunning};
};

// Writes Bytes whole to standard output with the termination signals held back, so a signal
// never cuts a line. A reader that has gone (EPIPE) ends the program quietly, as SIGPIPE would
// have; another failure raises EFileError.
void WriteStandardOutput(const std::string& Bytes);

} // namespace cli
