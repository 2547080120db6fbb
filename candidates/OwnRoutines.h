// Routines of the user's own, loaded from shared objects and added after the catalogue.
//
// An own routine keeps the candidate contract (Dest in EAX, Source in EDX, result in EAX). It is
// named by its symbol and stands at index CatalogueCount and beyond, in the order loaded, so that
// every run over the entries treats it like a catalogue entry. The entries below are the
// catalogue followed by the own routines.
//
// Code from a shared object is unfinished code by nature: it may print, read, exit, block or
// signal from its constructor, its routine or its destructor. The programs therefore only
// register own routines (AddOwnRoutine) and load and call them in worker processes
// (EntryWorker.h, ParallelValidation.h), never in the process that writes files and answers
// the user. A worker allows loading (AllowOwnRoutineLoading); there an own routine's code is
// loaded when it is first needed, so a worker that never runs it never loads it.
#pragma once

#include "candidates/Catalogue.h"

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

// A shared object or routine that cannot be used; the message names the file and the reason.
class EOwnRoutineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TOwnRoutine {
    std::string Name; // the NAME given, else its symbol
    std::string File; // the shared object, as an absolute path
    // The routine in this process once loaded (workers only, or LoadOwnRoutine), else null.
    TStrCopyFunction Routine = nullptr;
    std::string Symbol;
    std::string Given; // FILE as the user gave it, for messages
    // Where the routine starts within its page, and its code length from the symbol's size (0
    // without one): the same in every process, told by the worker that first loaded it.
    std::uint32_t PageOffset = 0;
    std::uint32_t CodeLength = 0;
    // Non-empty when the object misbehaved as it was loaded (its constructor ended the worker
    // or did not return): every run of the routine fails with this message.
    std::string LoadFailure;
};

// The routine symbol taken when an argument names none.
extern const char* const DefaultOwnSymbol;

// Registers "FILE[:SYMBOL][=NAME]" (the symbol SYMBOL or StrCopy) as the next entry without
// loading it, called NAME or else by its symbol. FILE is opened without blocking (a FIFO
// cannot stall the program) and must be a regular file holding a 32-bit x86 shared object; it
// is kept as an absolute path, so that a later change of the working directory (by code loaded
// in a worker) cannot make it another file. The argument is split at its last '=', then
// at the last ':' of the rest, so two versions of one symbol can be told apart
// (v1.so=V1 v2.so=V2). A file that does not exist, is no 32-bit x86 shared object or lacks the
// symbol, a name that another entry already has and a name OwnRoutineNameProblem refuses raise
// EOwnRoutineError. Whether the symbol exists is learnt where the object is first loaded.
const TOwnRoutine& AddOwnRoutine(const std::string& Argument);

// AddOwnRoutine, then loads it in this process at once (dlopen; the symbol must lie inside
// FILE itself, as dladdr places it, not in a library FILE depends on). For worker processes,
// tests and programs of routine authors that accept the risk; raises EOwnRoutineError.
const TOwnRoutine& LoadOwnRoutine(const std::string& Argument);

// Makes this process a worker: from now on an own routine is loaded when EntryRoutine or
// SelectEntry first needs it. Without it they raise EOwnRoutineError for an own routine that is
// not loaded.
void AllowOwnRoutineLoading();
bool OwnRoutineLoadingAllowed();

// In a worker, loading an own routine confines the process (RoutineSandbox.h) before the
// routine can be called, unless RoutineSandboxOn() is false (--no-sandbox). A worker that runs
// several own routines loads them within a TOwnRoutineBatch and then calls
// ConfineLoadedOwnRoutines: a confined worker can load nothing more (EOwnRoutineError).
class TOwnRoutineBatch {
public:
    TOwnRoutineBatch();
    ~TOwnRoutineBatch();
    TOwnRoutineBatch(const TOwnRoutineBatch&) = delete;
    TOwnRoutineBatch& operator=(const TOwnRoutineBatch&) = delete;
};
// Whether workers started now may run an own routine's code and so get namespaces of their
// own (TChildOptions::Namespaces): own routines are registered and the sandbox is on.
bool OwnRoutineWorkersConfined();
// Confines this worker once it holds an own routine's code (the failures name the routines
// loaded); raises what ConfineRoutineCode raises.
void ConfineLoadedOwnRoutines();

// What a worker learnt about own routine Index (its page offset, code length, or the failure of
// its loading): recorded in the registering process.
void SetOwnRoutinePlacement(int Index, std::uint32_t PageOffset, std::uint32_t CodeLength);
void SetOwnRoutineLoadFailure(int Index, const std::string& Message);

// The FILE of "FILE[:SYMBOL][=NAME]" (as AddOwnRoutine splits it).
std::string CandidateFileOf(const std::string& Argument);

// Why Name cannot name an own routine (it holds a control character or a '/', or is a catalogue
// entry's name), or "" when it can. The name appears in every output and result file.
std::string OwnRoutineNameProblem(const std::string& Name);
const std::deque<TOwnRoutine>& OwnRoutines();

// Takes every "--candidate FILE[:SYMBOL][=NAME]" and "--candidate=FILE[:SYMBOL][=NAME]" out of
// Arguments and returns their values in order. A "--candidate" without a value raises
// EOwnRoutineError.
std::vector<std::string> TakeCandidateArguments(std::vector<std::string>& Arguments);

// "--candidate", "FILE:SYMBOL=NAME" for every own routine loaded, in order: the arguments that load
// the same routines into another process of this program (a validation worker); then
// NoSandboxSwitch when this process runs them unconfined (RoutineSandboxOn()).
std::vector<std::string> OwnRoutineArguments();

// The catalogue's entries and then the own routines.
int EntryCount();
std::string EntryName(int Index);
// The routine; for an own routine only in a worker (loading it there when needed), else
// EOwnRoutineError.
TStrCopyFunction EntryRoutine(int Index);
bool IsOwnRoutine(int Index);
// The alignment digit of the entry's address (AlignmentDigit), in every process.
char EntryAlignmentDigit(int Index);
// The routine's code length in bytes from its symbol's size; 0 when the symbol carries none.
std::uint32_t EntryCodeLength(int Index);
// The routine's family: the name without its copy letter, "StrCopy" for the reference routine,
// the shared object for an own routine.
std::string EntryFamily(int Index);

// SelectStrCopyFunction over all entries: makes entry Index the current candidate, or raises
// EInvalidFunctionNumber and leaves StrCopyFunction as it was. An own routine that is not
// loaded, outside a worker, leaves StrCopyFunction null: it runs only in a worker (see
// SelectedEntry).
void SelectEntry(int Index);
// The entry SelectEntry chose last (-1 before the first).
int SelectedEntry();
