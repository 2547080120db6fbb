// The version note a Meridian program carries: owner "Meridian", type 1, and four 32-bit
// little-endian words laid out as the fixed block of a Windows version resource: file version
// most and least significant halves, then product version most and least significant halves.
#pragma once

#include <cstdint>

inline constexpr char VersionNoteOwner[] = "Meridian";
inline constexpr std::uint32_t VersionNoteType = 1;
inline constexpr unsigned VersionNoteDescSize = 16;
