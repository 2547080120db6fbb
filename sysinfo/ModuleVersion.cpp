#include "sysinfo/ModuleVersion.h"

#include "MeridianVersion.h"
#include "sysinfo/ElfFile.h"
#include "sysinfo/SystemInfoUnit.h"

#include <cstdio>

namespace {

// Follows the layout of a note in the file: three header words, the owner, then the data.
// "Meridian" with its zero takes 9 bytes, padded to 12 so that Desc starts on a 4-byte boundary.
struct TVersionNote {
    std::uint32_t NameSize, DescSize, Type;
    char Name[12];
    std::uint32_t Desc[4];
};
static_assert(sizeof(VersionNoteOwner) <= sizeof(TVersionNote::Name));

// Low must fit in 16 bits, or it would run into the half of High. 2 and 5 give 0x00020005.
constexpr std::uint32_t VersionHalf(int High, int Low) {
    return (static_cast<std::uint32_t>(High) << 16) | static_cast<std::uint32_t>(Low);
}

// Placed in a note section of its own, so that the linker keeps it in a PT_NOTE segment and
// any tool (readelf -n) can show it; the program reads it back from its own file.
[[gnu::section(".note.meridian.version"), gnu::used,
  gnu::aligned(4)]] constexpr TVersionNote ProgramVersionNote = {
    sizeof(VersionNoteOwner),
    VersionNoteDescSize,
    VersionNoteType,
    "Meridian",
    {VersionHalf(MERIDIAN_VERSION_MAJOR, MERIDIAN_VERSION_MINOR),
     VersionHalf(MERIDIAN_VERSION_RELEASE, MERIDIAN_VERSION_BUILD),
     VersionHalf(MERIDIAN_VERSION_MAJOR, MERIDIAN_VERSION_MINOR),
     VersionHalf(MERIDIAN_VERSION_RELEASE, MERIDIAN_VERSION_BUILD)},
};

// Reads no length itself: Bytes must hold at least 4 * Index + 4 bytes, which the caller's size
// check ensures.
std::uint32_t Word(const std::vector<unsigned char>& Bytes, std::size_t Index) {
    const unsigned char* p = Bytes.data() + 4 * Index;
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

} // namespace

std::string GetModuleVersionDFL(const std::string& ModuleFileName, TVersion& Ver, bool Product) {
    // Zeroed before anything can fail, so each early return leaves a zero version.
    Ver = TVersion{0, 0, 0, 0};
    std::vector<TElfNote> notes;
    if (!ReadElfNotes(ModuleFileName, notes))
        return SNoVersionInfo;
    const TElfNote* version = nullptr;
    for (const TElfNote& note : notes)
        if (note.Name == VersionNoteOwner && note.Type == VersionNoteType) {
            version = &note;
            break;
        }
    if (version == nullptr)
        return SNoVersionInfo;
    // Version information that is there but unreadable gives no text at all.
    if (version->Desc.size() < VersionNoteDescSize)
        return std::string();
    const std::uint32_t ms = Word(version->Desc, Product ? 2 : 0);
    const std::uint32_t ls = Word(version->Desc, Product ? 3 : 1);
    Ver.Major = static_cast<std::int32_t>(ms >> 16);
    Ver.Minor = static_cast<std::int32_t>(ms & 0xFFFF);
    Ver.Release = static_cast<std::int32_t>(ls >> 16);
    Ver.Build = static_cast<std::int32_t>(ls & 0xFFFF);
    // Each number is at most 65535, so the text needs no more than 23 characters and its zero.
    char text[64];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", Ver.Major, Ver.Minor, Ver.Release, Ver.Build);
    return text;
}

std::string GetFormattedVersion() {
    TVersion ver;
    // The returned text is not needed: when no version is found, ver is all zero and prints as
    // 0.0.0.
    GetModuleVersionDFL("/proc/self/exe", ver, false);
    char text[48];
    std::snprintf(text, sizeof text, "%d.%d.%d", ver.Major, ver.Minor, ver.Release);
    return text;
}
