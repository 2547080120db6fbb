// Timed repeats on content the parent chose, their copies checked by the parent.
//
// A routine measured in a worker could copy only when it recognises a checker (the checked
// call's register keys, a return address) and return at once from the timed calls. So in a
// worker that shares memory with the parent (ConfirmedCopies.h), every timed repeat of the three
// sub-benchmarks runs on fresh non-zero content the parent wrote for it, of the lengths the
// repeat copies anyway: the same calls from the same call site, the same work for any routine
// that copies. After the repeat, outside the timed region, the worker records a digest of what
// Dest holds; the parent compares it with the digest of its own content before it believes the
// figures. Every repeat is checked, not a few: the score is the fastest repeat, and one repeat
// left unchecked would be enough to carry a forged figure. What is drawn at random per run is the
// content, so that no repeat can be recognised by what it copies.
#pragma once

#include <random>
#include <string>

// The parent's side, on TConfirmationArea::RepeatSection: new content for every repeat of every
// sub-benchmark, and nothing recorded yet.
void PrepareRepeatChecks(unsigned char* Section, std::mt19937& Random);
// After the worker's answer for Repetitions measurements (each of the three sub-benchmarks):
// "" when every repeat was recorded and copied the parent's content, else why not, a sentence
// after the routine's name ("answered before its checked timed repeats were made", "was timed
// without copying: Sub1, repetition 1, timed repeat 3: Dest does not hold the parent's
// content"). Repetitions beyond the first MaxCheckedRepetitions are not looked at.
std::string ConfirmRepeatChecks(const unsigned char* Section, unsigned Repetitions);
constexpr unsigned MaxCheckedRepetitions = 16;

// The worker's side: whether the parent prepared checks of timed repeats in the area this worker
// shares with it (WorkerRepeatSection).
bool RepeatChecksOn();
// Around timed repeat RepeatNo (1 ..) of SubBenchmark, inside its guarded region: Begin puts the
// parent's content into the sub-benchmark's Source strings (and the Dest strings back as the
// data has them), End records what Dest holds and puts the data back as it was built.
void BeginCheckedRepeat(int SubBenchmark, unsigned RepeatNo);
void EndCheckedRepeat(int SubBenchmark, unsigned RepeatNo);
