// A set over an enumeration whose member n is bit n of an unsigned word.
#pragma once

#include <cstdint>

// Maps each enumeration member to a one-bit mask and tests, sets or clears it in a single word. A
// member's ordinal must be below the width of TBits.
template <class TEnum, class TBits> class TEnumSet {
public:
    constexpr TEnumSet() = default;
    static constexpr TEnumSet FromBits(TBits Bits) {
        TEnumSet s;
        s.FBits = Bits;
        return s;
    }
    constexpr bool Contains(TEnum Member) const { return (FBits & Bit(Member)) != 0; }
    constexpr void Include(TEnum Member) { FBits |= Bit(Member); }
    constexpr void Exclude(TEnum Member) { FBits &= static_cast<TBits>(~Bit(Member)); }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr TBits Bits() const { return FBits; }
    friend constexpr bool operator==(TEnumSet, TEnumSet) = default;

private:
    static constexpr TBits Bit(TEnum Member) {
        // The 1 is a TBits before the shift, so member 32 of a 64-bit set gets its own bit; a
        // plain int would be too narrow.
        return static_cast<TBits>(TBits(1) << static_cast<unsigned>(Member));
    }
    TBits FBits = 0;
};
