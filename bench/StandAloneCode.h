// Whether a routine's code can run from a copy at another address.
//
// Code stands alone when it reaches nothing outside its own bytes by absolute address: the
// dynamic loader then wrote no address into it. A relocation that falls inside the routine's
// bytes (text relocations of code built without -fPIC) means the copy would still point at the
// original's data, or at nothing. Position-independent code that reaches its own data through
// the program counter leaves no relocation, so this test alone cannot tell; the comparison's
// gate runs the contract check on copies as well (ComparisonGate.h).
#pragma once

#include <cstddef>
#include <cstdint>

// True when a dynamic relocation of the loaded object holding Begin writes into
// [Begin, Begin + Length). Begin outside every loaded object counts as relocated (nothing is
// known of it).
bool HasRelocationWithin(const void* Begin, std::size_t Length);
