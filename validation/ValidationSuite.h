// The 17 correctness tests a candidate (the routine in StrCopyFunction) must pass.
//
// Each test returns true (passed) or false (failed). Tests 1 to 10, 15 and 17 let an exception
// from the candidate (a processor fault arrives as EProcessorFault) or from their own guards
// leave the test; tests 11 to 14 turn any exception into false; test 16 marks itself failed and
// passes the exception on. ValidateComplete runs them in order, stops at the first failure and
// turns any exception into the verdict false.
//
// The tests call the candidate through CheckedStrCopy (CheckedStrCopy.h) under the fault guard: a
// routine that damages EBX, ESI, EDI, EBP or ESP, leaves the direction flag set, traps, returns a
// wild pointer or does not return within GuardTimeLimit() seconds fails the test that met it.
#pragma once

#include <array>

constexpr unsigned MAXSTRSIZE = 4095;

bool Validate1();
bool Validate2();
bool Validate3();
bool Validate4();
bool Validate5();
bool Validate6();
bool Validate7();
bool Validate8();
bool Validate9();
bool Validate10();
bool Validate11();
bool Validate12();
bool Validate13();
bool Validate14();
bool Validate15();
bool Validate16();
bool Validate17();

using TValidationTest = bool (*)();

// Validate1 ... Validate17, in the order ValidateComplete runs them.
extern const std::array<TValidationTest, 17> ValidationTests;

bool ValidateComplete();
