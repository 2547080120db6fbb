/*
 * Derives a worker's code and stack placement from its number and a seed, and stores the resulting
 * offsets in the comparison's result. One slot is chosen before the first copy is made, because
 * the copies must share it. Both draws are seeded from Seed alone, so a repeated call with the
 * same arguments chooses the same slot or shift.
 */
#include "bench/ComparisonPlacement.h"

#include <algorithm>
#include <random>

std::vector<TStrCopyFunction> PlaceRoutines(const TComparisonRequest& Request, int Worker,
                                            std::uint64_t Seed, TCodePlacement& Placement) {
    const auto copied = [&](const TComparisonEntry& e) {
        return Request.PlaceCode && e.CodeLength > 0;
    };
    std::uint32_t slots = 0;
    for (const TComparisonEntry& e : Request.Entries)
        if (copied(e)) {
            const std::uint32_t n = TCodePlacement::Slots(e.Routine, e.CodeLength);
            slots = slots == 0 ? n : std::min(slots, n);
        }
    std::uint32_t slot = 0;
    if (slots > 0) {
        std::mt19937_64 random(Seed * 0x9E3779B97F4A7C15ULL + 17);
        const std::uint32_t line = static_cast<std::uint32_t>(Worker) % 4;
        slot = slots > line ? line + 4 * std::uniform_int_distribution<std::uint32_t>(
                                             0, (slots - 1 - line) / 4)(random)
                            : std::uniform_int_distribution<std::uint32_t>(0, slots - 1)(random);
    }
    std::vector<TStrCopyFunction> routines;
    for (const TComparisonEntry& e : Request.Entries)
        routines.push_back(copied(e) ? Placement.Place(e.Routine, e.CodeLength, slot) : e.Routine);
    return routines;
}

std::size_t StackShift(const TComparisonRequest& Request, std::uint64_t Seed) {
    if (!Request.PlaceCode)
        return 0;
    std::mt19937_64 random(Seed * 0xD1B54A32D192ED03ULL + 5);
    return 16 * std::uniform_int_distribution<std::size_t>(0, 255)(random);
}

std::uint32_t PageOffset(std::uintptr_t Address) {
    return static_cast<std::uint32_t>(Address % 4096);
}

void NotePlacement(TComparisonResult& Result, int Worker, const TPlacementRecord& Placement) {
    // The stack's record must be told apart first: its -1 cast to std::size_t would be a huge
    // index.
    if (Placement.Entry < 0)
        Result.StackOffsets[std::size_t(Worker)] = Placement.Offset;
    else
        Result.Placements[std::size_t(Worker)][std::size_t(Placement.Entry)] = Placement.Offset;
}
