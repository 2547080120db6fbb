// Whole reads and writes on file descriptors, with interrupted calls resumed, and reads bounded
// in wall-clock time. Every wait of the program for another process goes through these or
// through ProcessHelper.h, so that nothing another process does (or fails to do) can stall it.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

using TDeadline = std::chrono::steady_clock::time_point;

// The moment Limit from now.
TDeadline DeadlineIn(std::chrono::milliseconds Limit);

// Writes all Size bytes; false on an error (errno says which; EPIPE for a reader that has gone,
// with SIGPIPE ignored or blocked). Async-signal-safe.
bool WriteAll(int Fd, const void* Data, std::size_t Size);
bool WriteAll(int Fd, std::string_view Text);

// Reads exactly Size bytes, blocking; false at end of file (errno 0) or on an error before that.
bool ReadAll(int Fd, void* Data, std::size_t Size);

enum class TReadStatus {
    Done,     // everything asked for has been read
    Ended,    // the other end closed first (what arrived until then has been kept)
    TimedOut, // the deadline passed first
    Failed    // a read or poll failed (errno)
};

// Reads exactly Size bytes before Deadline. Fd may be blocking or not.
TReadStatus ReadAllBefore(int Fd, void* Data, std::size_t Size, TDeadline Deadline);

// Appends to Text everything until the end of Fd, giving up at Deadline.
TReadStatus ReadToEndBefore(int Fd, std::string& Text, TDeadline Deadline);

// Appends to Buffer what Fd has now, without waiting (Fd must be non-blocking); false once the
// other end has closed (or the read failed), true while more may come.
bool ReadAvailable(int Fd, std::string& Buffer);

// Waits until Fd is readable (data or its end) or Deadline passes; true when readable.
bool WaitReadable(int Fd, TDeadline Deadline);
