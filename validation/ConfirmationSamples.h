// The cases the parent confirms itself (ConfirmedCopies.h), drawn afresh for every entry of a
// run: strings of the lengths and at the alignments the suite's tests and the contract check
// copy, with content of the parent's choosing.
#pragma once

#include "candidates/ConfirmedCopies.h"

#include <random>
#include <vector>

// How many cases are drawn for each entry. A forged answer fails every case, so one would do;
// the number is for a routine that copies right on some cases only while its worker claims
// more: one that is right on 90 % of them escapes 64 draws with a chance of 0.1 %.
constexpr unsigned ConfirmationSampleSize = 64;

// Cases of the suite's copies that can be confirmed: those whose Dest is no part of Source
// (tests 1 to 14 and the copies to a fresh page of test 16), each test as likely as another.
std::vector<TCopyCase> SuiteConfirmationSample(std::mt19937& Random);

// Cases of the contract's copies: every length 0 to 79 at any offsets, the long lengths at any
// source offset with Dest aligned or any dest offset with Source aligned, half of each.
std::vector<TCopyCase> ContractConfirmationSample(std::mt19937& Random);
