// The copies a parent confirms itself: what it finds in the shared area after the calls, for a
// sound routine and for routines that fail one way each, and an answer that came before the
// calls. The worker's side runs in this process, on a second mapping of the same memory.
#include "candidates/ConfirmedCopies.h"

#include "tests/support/PlainRoutines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <regex>
#include <unistd.h>
#include <vector>

namespace {

using TRoutine = __attribute__((regparm(2))) char* (*)(char*, const char*);

using plain_routines::Copies;
using plain_routines::CopiesNothing;
__attribute__((regparm(2))) char* ReturnsDestPlusOne(char* Dest, const char* Source) {
    return Copies(Dest, Source) + 1;
}
__attribute__((regparm(2))) char* WritesBehindTheTerminator(char* Dest, const char* Source) {
    Copies(Dest, Source);
    Dest[std::strlen(Source) + 1] = 0;
    return Dest;
}
__attribute__((regparm(2))) char* WritesBeforeDest(char* Dest, const char* Source) {
    Copies(Dest, Source);
    Dest[-1] = 0;
    return Dest;
}
__attribute__((regparm(2))) char* ChangesSource(char* Dest, const char* Source) {
    Copies(Dest, Source);
    const_cast<char*>(Source)[0] = 0;
    return Dest;
}
__attribute__((regparm(2))) char* LeavesOutTheTerminator(char* Dest, const char* Source) {
    std::memcpy(Dest, Source, std::strlen(Source));
    return Dest;
}
// The address a routine faults at: no page is mapped at 0. The store is the fault the test
// wants, so the undefined-behaviour sanitizer leaves it to the fault guard.
volatile std::uintptr_t FaultAddress = 0;
__attribute__((regparm(2), no_sanitize("undefined"))) char* Faults(char* Dest, const char*) {
    *reinterpret_cast<volatile char*>(FaultAddress) = 0;
    return Dest;
}

// What a routine was called with: the offsets within a 16-byte block and the length of Source.
struct TCall {
    std::uint32_t SourceOffset, DestOffset, Length;
    bool operator==(const TCall&) const = default;
};
std::ostream& operator<<(std::ostream& Out, const TCall& Call) {
    return Out << Call.Length << " at " << Call.SourceOffset << " to " << Call.DestOffset;
}
std::vector<TCall> Seen;

__attribute__((regparm(2))) char* RecordsItsCalls(char* Dest, const char* Source) {
    Seen.push_back({static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(Source) % 16),
                    static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(Dest) % 16),
                    static_cast<std::uint32_t>(std::strlen(Source))});
    return Copies(Dest, Source);
}

// The worker's side on Area, in this process.
void MapHere(const TConfirmationArea& Area) {
    ASSERT_EQ(::dup2(Area.Descriptor(), ChildSharedMemoryFd), ChildSharedMemoryFd);
    ASSERT_TRUE(MapConfirmationArea());
}

const std::vector<TCopyCase> OneCase = {{5, 3, 0}};

struct TRoutineCase {
    const char* Name;
    TRoutine Routine;
    const char* Expected; // the reason as a regular expression; "" confirmed
};

class ConfirmedCopy : public ::testing::TestWithParam<TRoutineCase> {
protected:
    void TearDown() override { UnmapConfirmationArea(); }
};

TEST_P(ConfirmedCopy, TheParentFindsWhatTheRoutineDid) {
    TConfirmationArea area;
    area.Prepare(OneCase, ConfirmationRandom());
    MapHere(area);
    try {
        MakeConfirmedCalls(GetParam().Routine);
    } catch (const std::exception&) {
        // recorded for the parent
    }
    const std::string reason = area.Confirm();
    if (*GetParam().Expected == 0)
        EXPECT_EQ(reason, "");
    else
        EXPECT_TRUE(std::regex_match(reason, std::regex(GetParam().Expected))) << reason;
}

#define CLAIM "claimed a copy the parent cannot confirm: length 5, source offset 3, dest offset 0: "
INSTANTIATE_TEST_SUITE_P(
    Routines, ConfirmedCopy,
    ::testing::Values(
        TRoutineCase{"Copies", Copies, ""},
        // Every byte of Dest differs from the one it is to receive.
        TRoutineCase{"CopiesNothing", CopiesNothing,
                     CLAIM "byte 0 of Dest is [0-9A-F]{2}, expected [0-9A-F]{2}"},
        TRoutineCase{"LeavesOutTheTerminator", LeavesOutTheTerminator,
                     CLAIM "byte 5 of Dest is [0-9A-F]{2}, expected 00"},
        TRoutineCase{"ReturnsDestPlusOne", ReturnsDestPlusOne,
                     CLAIM "returned another pointer than Dest"},
        TRoutineCase{"WritesBehindTheTerminator", WritesBehindTheTerminator,
                     CLAIM "a byte behind the copied terminator changed"},
        TRoutineCase{"WritesBeforeDest", WritesBeforeDest, CLAIM "a byte before Dest changed"},
        TRoutineCase{"ChangesSource", ChangesSource, CLAIM "Source changed"},
        TRoutineCase{"Faults", Faults, CLAIM "Access violation: .* address 0x00000000"}),
    [](const auto& info) { return std::string(info.param.Name); });
#undef CLAIM

class ConfirmedCopies : public ::testing::Test {
protected:
    void TearDown() override { UnmapConfirmationArea(); }
};

TEST_F(ConfirmedCopies, AnAnswerBeforeTheCallsIsNotConfirmed) {
    TConfirmationArea area;
    area.Prepare(OneCase, ConfirmationRandom());
    MapHere(area);
    EXPECT_EQ(area.Confirm(), "answered before the checked calls were made");
    // Calls made for an earlier preparation count for nothing once the next one is laid out.
    MakeConfirmedCalls(Copies);
    EXPECT_EQ(area.Confirm(), "");
    area.Prepare(OneCase, ConfirmationRandom());
    EXPECT_EQ(area.Confirm(), "answered before the checked calls were made");
}

TEST_F(ConfirmedCopies, EveryCaseOfASampleIsCalledAtItsOffsets) {
    // Lengths from 0 to the longest the suite copies, at offsets 0 .. 15 on either side.
    std::vector<TCopyCase> cases;
    for (std::uint32_t i = 0; i < MaxConfirmedCases; ++i)
        cases.push_back({i == 0 ? 0u : i == 1 ? 10000u : i * 37, i % 16, (i * 7) % 16});
    TConfirmationArea area;
    area.Prepare(cases, ConfirmationRandom());
    EXPECT_EQ(area.Prepared(), MaxConfirmedCases);
    MapHere(area);
    Seen.clear();
    MakeConfirmedCalls(RecordsItsCalls);
    EXPECT_EQ(area.Confirm(), "");
    ASSERT_EQ(Seen.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(Seen[i], (TCall{cases[i].SourceOffset, cases[i].DestOffset, cases[i].Length}))
            << "case " << i;
}

} // namespace
