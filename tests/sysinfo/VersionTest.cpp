// The version the program carries in its ELF note, and how it is read back from files.
#include "MeridianVersion.h"
#include "sysinfo/ElfFile.h"
#include "sysinfo/ModuleVersion.h"
#include "sysinfo/SystemInfoUnit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// Builds small ELF images in memory, writes them to temporary files and checks what the version
// and note readers make of them. Note specs become note records, which are wrapped in a file
// header and one table entry; a test may damage the bytes before they are written. The running
// program's own executable is read too and compared with the version macros. A temporary file
// lasts only as long as its object, so it must be read within that scope.
struct TNoteSpec {
    std::string Owner;
    std::uint32_t Type;
    std::vector<std::uint32_t> Desc;
};

// Writes the low Width bytes of Value, least significant first whatever the host's byte order, and
// grows B with zeros if it is too short. Bytes already there are overwritten, so it can also patch
// a finished image.
void Put(std::vector<unsigned char>& B, std::size_t At, std::uint64_t Value, unsigned Width) {
    if (B.size() < At + Width)
        B.resize(At + Width);
    for (unsigned i = 0; i < Width; ++i)
        B[At + i] = static_cast<unsigned char>(Value >> (8 * i));
}

std::vector<unsigned char> NoteBytes(const std::vector<TNoteSpec>& Notes) {
    std::vector<unsigned char> b;
    for (const TNoteSpec& n : Notes) {
        const std::size_t at = b.size();
        // The size counts the terminating zero but not the padding: "Meridian" gives 9, while its
        // field takes (9 + 3) / 4 * 4 = 12 bytes.
        Put(b, at, n.Owner.size() + 1, 4);
        Put(b, at + 4, 4 * n.Desc.size(), 4);
        Put(b, at + 8, n.Type, 4);
        std::size_t pos = at + 12;
        // The zero fill supplies the terminator and the padding, since the copy below takes only
        // the owner's letters.
        b.resize(pos + (n.Owner.size() + 1 + 3) / 4 * 4, 0);
        std::memcpy(b.data() + pos, n.Owner.c_str(), n.Owner.size());
        pos = b.size();
        for (std::uint32_t w : n.Desc) {
            Put(b, pos, w, 4);
            pos += 4;
        }
    }
    return b;
}

// A minimal ELF file of the given class whose notes sit in one SHT_NOTE section or, without
// section headers, in one PT_NOTE segment.
std::vector<unsigned char> ElfFile(bool Is64, bool InSection, const std::vector<TNoteSpec>& Notes) {
    std::vector<unsigned char> f(Is64 ? 64 : 52, 0);
    const unsigned char ident[] = {0x7F, 'E', 'L', 'F', static_cast<unsigned char>(Is64 ? 2 : 1),
                                   1,    1};
    std::memcpy(f.data(), ident, sizeof ident);
    const std::vector<unsigned char> notes = NoteBytes(Notes);
    // Lies past the longer, 64-byte header and is fixed, so tests can reach the note bytes by
    // offset.
    const std::size_t notesAt = 0x100;
    f.resize(notesAt, 0);
    f.insert(f.end(), notes.begin(), notes.end());
    // Rounds up to a multiple of 8: notes ending at 296 leave the table there, notes ending at 300
    // move it to 304.
    const std::size_t tableAt = (f.size() + 7) / 8 * 8;
    const unsigned word = Is64 ? 8 : 4;
    if (InSection) {
        const std::size_t entry = Is64 ? 64 : 40;
        Put(f, Is64 ? 40 : 32, tableAt, word); // e_shoff
        Put(f, Is64 ? 58 : 46, entry, 2);      // e_shentsize
        Put(f, Is64 ? 60 : 48, 2, 2);          // e_shnum: the null section and the notes
        // Entry 0 stays all zero as the null section, so the notes are described by the second
        // entry.
        const std::size_t s = tableAt + entry;
        f.resize(s + entry, 0);
        Put(f, s + 4, 7, 4); // SHT_NOTE
        Put(f, s + (Is64 ? 24 : 16), notesAt, word);
        Put(f, s + (Is64 ? 32 : 20), notes.size(), word);
        Put(f, s + (Is64 ? 48 : 32), 4, word);
    } else {
        const std::size_t entry = Is64 ? 56 : 32;
        Put(f, Is64 ? 32 : 28, tableAt, word); // e_phoff
        Put(f, Is64 ? 54 : 42, entry, 2);
        Put(f, Is64 ? 56 : 44, 1, 2);
        f.resize(tableAt + entry, 0);
        Put(f, tableAt, 4, 4); // PT_NOTE
        Put(f, tableAt + (Is64 ? 8 : 4), notesAt, word);
        Put(f, tableAt + (Is64 ? 32 : 16), notes.size(), word);
        Put(f, tableAt + (Is64 ? 48 : 28), 4, word);
    }
    return f;
}

class TTempFile {
public:
    explicit TTempFile(const std::vector<unsigned char>& Bytes) {
        char name[] = "/tmp/meridian-version-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0)
            throw std::runtime_error("mkstemp failed");
        const bool written =
            Bytes.empty() || write(fd, Bytes.data(), Bytes.size()) == ssize_t(Bytes.size());
        close(fd);
        if (!written) {
            // The destructor does not run when the constructor throws, so the file has to be
            // removed here.
            std::remove(name);
            throw std::runtime_error("write failed");
        }
        FName = name;
    }
    ~TTempFile() { std::remove(FName.c_str()); }
    const std::string& Name() const { return FName; }

private:
    std::string FName;
};

// File version 1.2.3.4, product version 5.6.65535.8.
const TNoteSpec Versioned{"Meridian", 1, {0x00010002, 0x00030004, 0x00050006, 0xFFFF0008}};

TEST(ModuleVersion, ProgramCarriesItsVersion) {
    const std::string expected = std::to_string(MERIDIAN_VERSION_MAJOR) + "." +
                                 std::to_string(MERIDIAN_VERSION_MINOR) + "." +
                                 std::to_string(MERIDIAN_VERSION_RELEASE);
    EXPECT_EQ(GetFormattedVersion(), expected);
    EXPECT_EQ(expected, "3.8.0");
    for (bool product : {false, true}) {
        // Starts at -1 so that a field the call leaves unwritten cannot pass for a version part of
        // 0.
        TVersion ver{-1, -1, -1, -1};
        EXPECT_EQ(GetModuleVersionDFL("/proc/self/exe", ver, product),
                  expected + "." + std::to_string(MERIDIAN_VERSION_BUILD));
        EXPECT_EQ(ver.Major, MERIDIAN_VERSION_MAJOR);
        EXPECT_EQ(ver.Minor, MERIDIAN_VERSION_MINOR);
        EXPECT_EQ(ver.Release, MERIDIAN_VERSION_RELEASE);
        EXPECT_EQ(ver.Build, MERIDIAN_VERSION_BUILD);
    }
}

TEST(ModuleVersion, FileOrProductVersionFromEveryKindOfElfFile) {
    for (bool is64 : {false, true}) {
        for (bool inSection : {true, false}) {
            // Another note ahead of ours, as the linker puts the build id first.
            TTempFile file(ElfFile(is64, inSection, {{"GNU", 3, {1, 2, 3, 4, 5}}, Versioned}));
            TVersion ver{};
            EXPECT_EQ(GetModuleVersionDFL(file.Name(), ver, false), "1.2.3.4");
            // Checks all four parts at once as decimal digits: 1000 + 200 + 30 + 4 = 1234.
            EXPECT_EQ(ver.Major * 1000 + ver.Minor * 100 + ver.Release * 10 + ver.Build, 1234);
            EXPECT_EQ(GetModuleVersionDFL(file.Name(), ver, true), "5.6.65535.8");
            // The upper half 0xFFFF must come back as 65535, not as -1.
            EXPECT_EQ(ver.Release, 65535);
            EXPECT_EQ(ver.Build, 8);
        }
    }
}

TEST(ModuleVersion, NoVersionInfo) {
    TTempFile empty({});
    TTempFile text(std::vector<unsigned char>(100, 'x'));
    std::vector<unsigned char> truncatedBytes = ElfFile(false, true, {Versioned});
    // Cuts the file 8 bytes into the first note, before its type field; the section table the
    // header points to is gone too.
    truncatedBytes.resize(0x108);
    TTempFile truncated(truncatedBytes);
    std::vector<unsigned char> bigEndianBytes = ElfFile(false, true, {Versioned});
    // Byte 5 of the identification is the data encoding; 2 declares big-endian.
    bigEndianBytes[5] = 2;
    TTempFile bigEndian(bigEndianBytes);
    // Differs from the real owner in the last letter only, so matching the length or a prefix is
    // not enough.
    TTempFile otherOwner(ElfFile(false, true, {{"Meridiam", 1, Versioned.Desc}}));
    TTempFile otherType(ElfFile(false, true, {{"Meridian", 2, Versioned.Desc}}));
    TTempFile noNotes(ElfFile(false, true, {}));
    for (const std::string& name :
         {std::string("/bin/sh"), std::string("/no/such/file"), std::string("/tmp"), empty.Name(),
          text.Name(), truncated.Name(), bigEndian.Name(), otherOwner.Name(), otherType.Name(),
          noNotes.Name()}) {
        // Nonzero values show that a call that finds no version clears all four fields.
        TVersion ver{7, 7, 7, 7};
        EXPECT_EQ(GetModuleVersionDFL(name, ver, false), "No version info") << name;
        EXPECT_EQ(ver.Major | ver.Minor | ver.Release | ver.Build, 0) << name;
    }
}

TEST(ModuleVersion, UnreadableVersionNoteGivesNoText) {
    // Owner and type match, but the description has 8 bytes instead of 16. That gives an empty
    // text, distinct from the answer for a file without a version note.
    TTempFile shortNote(ElfFile(false, true, {{"Meridian", 1, {0x00010002, 0x00030004}}}));
    TVersion ver{7, 7, 7, 7};
    EXPECT_EQ(GetModuleVersionDFL(shortNote.Name(), ver, false), "");
    EXPECT_EQ(ver.Major | ver.Minor | ver.Release | ver.Build, 0);
}

TEST(ElfNotes, DamagedNoteEndsItsSection) {
    std::vector<unsigned char> bytes = ElfFile(true, true, {Versioned, {"Second", 9, {1}}});
    // Make the first note claim more bytes than its section holds.
    Put(bytes, 0x100 + 4, 0x7FFFFFF0, 4);
    TTempFile file(bytes);
    std::vector<TElfNote> notes;
    // The file still counts as read. The second note is intact, but its position follows from the
    // first one's size, so neither is reported.
    EXPECT_TRUE(ReadElfNotes(file.Name(), notes));
    EXPECT_TRUE(notes.empty());
}

TEST(ElfNotes, ReadsOwnersTypesAndDescriptions) {
    TTempFile file(ElfFile(false, false, {{"GNU", 3, {0xAABBCCDD}}, {"X", 1, {}}}));
    std::vector<TElfNote> notes;
    ASSERT_TRUE(ReadElfNotes(file.Name(), notes));
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].Name, "GNU");
    EXPECT_EQ(notes[0].Type, 3u);
    // The description is kept as raw bytes in file order, so the little-endian word 0xAABBCCDD
    // starts with 0xDD.
    EXPECT_EQ(notes[0].Desc, (std::vector<unsigned char>{0xDD, 0xCC, 0xBB, 0xAA}));
    EXPECT_EQ(notes[1].Name, "X");
    EXPECT_TRUE(notes[1].Desc.empty());
}

} // namespace
