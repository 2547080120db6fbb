// Where a comparison's worker runs the entries' code and takes its turns' stack (see
// TComparisonRequest::PlaceCode and CodePlacement.h), and how the result keeps it.
#pragma once

#include "bench/CodePlacement.h"
#include "bench/Comparison.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Where a worker ran one entry's code, or the stack of its turns.
struct TPlacementRecord {
    std::int32_t Entry;   // the request's entry; -1 for the turns' stack
    std::uint32_t Offset; // its address modulo 4096
};

// The routines worker Worker runs. Where the request asks for it, every entry that has a code
// length runs from a copy in Placement, all of them at the same place within their pages (slot
// k: 16 k bytes plus the entry's own address modulo 16), so that in each worker the entries
// differ only in their code and entry offset, never in where the linker happened to put them.
// The slot changes from worker to worker: its value modulo 4 (the copy's place within a 64-byte
// line) cycles with the worker's number, the rest is drawn from Seed. The other entries run
// where they are. Raises std::runtime_error when the pages cannot be mapped.
std::vector<TStrCopyFunction> PlaceRoutines(const TComparisonRequest& Request, int Worker,
                                            std::uint64_t Seed, TCodePlacement& Placement);

// The bytes the worker moves its turns' stack down by: a multiple of 16 below a page drawn from
// Seed where the request places code, else 0.
std::size_t StackShift(const TComparisonRequest& Request, std::uint64_t Seed);

// The address modulo 4096 that TPlacementRecord holds.
std::uint32_t PageOffset(std::uintptr_t Address);

// Keeps in Result (Placements, StackOffsets) where worker Worker placed an entry or its stack.
void NotePlacement(TComparisonResult& Result, int Worker, const TPlacementRecord& Placement);
