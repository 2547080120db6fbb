// How long the program waits for a child process to finish one entry, in wall-clock time.
//
// A routine under test may block in a system call, sleep or spin; the processor-time limit
// catches only the last. Every wait for a worker is therefore bounded in wall-clock time too:
// by default 300 seconds per entry (generous, since a correct byte loop on a heavily loaded
// machine can take minutes over the whole suite), or the whole number of seconds in the
// environment variable MERIDIAN_WALL_LIMIT, which tests use to shorten it.
#pragma once

#include <chrono>
#include <string>

extern const char* const WallLimitVariable; // "MERIDIAN_WALL_LIMIT"
constexpr std::chrono::seconds DefaultWallLimit{300};

// MERIDIAN_WALL_LIMIT when it holds a positive whole number of seconds, else DefaultWallLimit.
std::chrono::seconds EntryWallLimit();

// "300 seconds": the limit as the messages and --help state it (always "seconds", so that a
// script can match the message whatever the limit).
std::string WallLimitText(std::chrono::seconds Limit);
