// Copies the parent confirms itself.
//
// A worker that runs an own routine shares its address space with the routine's code, so
// whatever the worker computes and answers can be forged by that code (a constructor that writes
// "Passed" to every descriptor, a routine that copies only when it recognises the checker's
// call). What the parent accepts is therefore backed by copies it can check with its own eyes:
// it fills Source strings with fresh random non-zero bytes, and Dest areas with other random
// non-zero bytes, in memory shared with the worker (a memfd mapped by both), the worker calls
// the routine on them, and the parent then compares, in that memory, Dest, the bytes around it,
// Source and the returned pointer.
//
// The calls are made directly, as the timed loops make them, not through CheckedCall: a routine
// that copies only under the checked call's register keys leaves these Dest areas untouched.
// The suite has held the routine to its register contract before.
//
// The area starts with a header: the cases (length and offsets), a number the parent draws
// afresh for every preparation, and where the worker writes, after its last call, that number
// back. An answer that arrives while the header does not hold it came before the calls were made.
#pragma once

#include "candidates/StrCopyContract.h"
#include "platform/ProcessHelper.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

// A case: a string of Length characters at SourceOffset within a 16-byte block, copied to
// DestOffset within another.
struct TCopyCase {
    std::uint32_t Length = 0;
    std::uint32_t SourceOffset = 0; // 0 .. 15
    std::uint32_t DestOffset = 0;   // 0 .. 15
};

// The most cases one preparation holds, and the area's size: the first half for the cases, room
// for the longest drawn (a case that would not fit is left out), the second for the checks of
// timed repeats (CheckedRepeats.h).
constexpr std::size_t MaxConfirmedCases = 64;
constexpr std::size_t ConfirmationAreaSize = 1u << 20;
constexpr std::size_t RepeatSectionOffset = ConfirmationAreaSize / 2;

// The parent's side: one area per worker, created before the worker starts.
class TConfirmationArea {
public:
    // Creates and maps the area (memfd_create); raises std::system_error.
    TConfirmationArea();
    ~TConfirmationArea();
    TConfirmationArea(const TConfirmationArea&) = delete;
    TConfirmationArea& operator=(const TConfirmationArea&) = delete;

    // The descriptor the worker gets as ChildSharedMemoryFd (TChildOptions::SharedMemory).
    int Descriptor() const { return FDescriptor; }

    // Lays out Cases (as many as fit) with fresh random content drawn from Random and a fresh
    // number; what the worker did with an earlier preparation no longer counts.
    void Prepare(const std::vector<TCopyCase>& Cases, std::mt19937& Random);
    // How many cases the last preparation holds.
    std::size_t Prepared() const { return FCases.size(); }

    // Checks what the worker left: "" when every call was made after this preparation and
    // every copy is exact, else why not, a sentence after the routine's name ("answered before
    // the checked calls were made", "claimed a copy the parent cannot confirm: length 5, source
    // offset 3, dest offset 0: byte 2 of Dest is 41, expected 9C").
    std::string Confirm() const;

    // The part of the area for the checks of timed repeats.
    unsigned char* RepeatSection() const { return FBase + RepeatSectionOffset; }

private:
    int FDescriptor = -1;
    unsigned char* FBase = nullptr;
    std::vector<TCopyCase> FCases;
    std::vector<unsigned char> FWritten; // what Prepare wrote, the header excluded
    std::uint32_t FNumber = 0;
};

// The reasons Confirm gives, after the routine's name.
extern const char* const AnsweredBeforeCallsText; // "answered before the checked calls were made"
extern const char* const CannotConfirmText;       // "claimed a copy the parent cannot confirm"
// Where this process may not make an area (RLIMIT_FSIZE below its size): "could not be
// confirmed: the file size limit leaves no memory to share with its worker".
extern const char* const UnconfirmableText;

// The worker's side. Maps ChildSharedMemoryFd when this process was given one (at its start, before
// any routine's code is loaded); false when it was not.
bool MapConfirmationArea();
// Gives the mapping up: from now on this process has no area (a test that played the worker).
void UnmapConfirmationArea();
// Calls Routine on every case of the current preparation, under the fault guard, records what it
// returned and then the preparation's number. Does nothing without an area or a preparation. A
// fault in a call is recorded for the parent instead of the number, and raised.
void MakeConfirmedCalls(TStrCopyFunction Routine);
// The worker's view of TConfirmationArea::RepeatSection, or null without an area.
unsigned char* WorkerRepeatSection();

// Random numbers for a run's choices: seeded once per process from the system.
std::mt19937& ConfirmationRandom();
