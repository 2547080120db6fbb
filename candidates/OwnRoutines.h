// Routines of the user's own, loaded from shared objects and added after the catalogue.
//
// An own routine keeps the candidate contract (Dest in EAX, Source in EDX, result in EAX). It is
// named by its symbol and stands at index CatalogueCount and beyond, in the order loaded, so that
// every run over the entries treats it like a catalogue entry. The entries below are the
// catalogue followed by the own routines.
#pragma once

#include "Catalogue.h"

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
    std::string File; // the shared object as given
    TStrCopyFunction Routine;
    std::string Symbol;
};

// The routine symbol taken when an argument names none.
extern const char* const DefaultOwnSymbol;

// Loads "FILE[:SYMBOL][=NAME]" (dlopen, then the symbol SYMBOL or StrCopy) and appends it to
// the entries, called NAME or else by its symbol. The argument is split at its last '=', then
// at the last ':' of the rest, so two versions of one symbol can be told apart
// (v1.so=V1 v2.so=V2). A file that does not exist, is no 32-bit x86 shared object or lacks the
// symbol, a name that another entry already has and a name OwnRoutineNameProblem refuses raise
// EOwnRoutineError.
const TOwnRoutine& LoadOwnRoutine(const std::string& Argument);

// Why Name cannot name an own routine (it holds a control character or a '/', or is a catalogue
// entry's name), or "" when it can. The name appears in every output and result file.
std::string OwnRoutineNameProblem(const std::string& Name);
const std::deque<TOwnRoutine>& OwnRoutines();

// Takes every "--candidate FILE[:SYMBOL][=NAME]" and "--candidate=FILE[:SYMBOL][=NAME]" out of
// Arguments and returns their values in order. A "--candidate" without a value raises
// EOwnRoutineError.
std::vector<std::string> TakeCandidateArguments(std::vector<std::string>& Arguments);

// "--candidate", "FILE:SYMBOL=NAME" for every own routine loaded, in order: the arguments that load
// the same routines into another process of this program (a validation worker).
std::vector<std::string> OwnRoutineArguments();

// The catalogue's entries and then the own routines.
int EntryCount();
std::string EntryName(int Index);
TStrCopyFunction EntryRoutine(int Index);
bool IsOwnRoutine(int Index);
// The routine's code length in bytes from its symbol's size; 0 when the symbol carries none.
std::uint32_t EntryCodeLength(int Index);
// The routine's family: the name without its copy letter, "StrCopy" for the reference routine,
// the shared object for an own routine.
std::string EntryFamily(int Index);

// SelectStrCopyFunction over all entries: makes entry Index the current candidate, or raises
// EInvalidFunctionNumber and leaves StrCopyFunction as it was.
void SelectEntry(int Index);
