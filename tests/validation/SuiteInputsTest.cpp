// What the suite hands a candidate: a recording candidate (a correct copy that notes every call)
// sees, for each of the 17 tests, the pointers at their fixed positions modulo 4 and relative to
// each other, and exactly the string lengths the test is built to cover, in order.
#include "candidates/StrCopyContract.h"
#include "validation/ValidationSuite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct TSeenCall {
    char* Dest;
    const char* Source;
    std::string Text; // the source string as the candidate found it
};

std::vector<TSeenCall> Seen;

// When set, every call goes to it instead of being recorded (the page test makes 16,773,120).
std::function<void(char* Dest, const char* Source, std::size_t Length)> Watcher;

// Copies like every catalogue routine, also when Source lies at or after Dest in one buffer.
STRCOPY_ROUTINE RecordingStrCopy(char* Dest, const char* Source) {
    const std::size_t length = std::strlen(Source);
    if (Watcher)
        Watcher(Dest, Source, length);
    else
        Seen.push_back({Dest, Source, std::string(Source, length)});
    std::memmove(Dest, Source, length + 1);
    return Dest;
}

unsigned Mod4(const void* P) {
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(P) % 4);
}

std::ptrdiff_t Distance(const void* From, const void* To) {
    return reinterpret_cast<const char*>(To) - reinterpret_cast<const char*>(From);
}

// The permission field ("r-xp", "---p", ...) of the mapping that holds Address.
std::string MappingPermissions(const void* Address) {
    const auto a = reinterpret_cast<std::uintptr_t>(Address);
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream in(line);
        std::uintptr_t begin = 0, end = 0;
        char dash = 0;
        std::string permissions;
        in >> std::hex >> begin >> dash >> end >> permissions;
        if (begin <= a && a < end)
            return permissions;
    }
    return "unmapped";
}

class TRecording : public ::testing::Test {
protected:
    void SetUp() override {
        Saved = StrCopyFunction;
        StrCopyFunction = &RecordingStrCopy;
        Seen.clear();
        Watcher = nullptr;
    }
    void TearDown() override {
        StrCopyFunction = Saved;
        Seen.clear();
        Watcher = nullptr;
    }
    TStrCopyFunction Saved = nullptr;
};

using TTest = bool (*)();

struct TInputCase {
    const char* Name;
    TTest Test;
    unsigned SourceMod4, DestMod4;
    std::optional<std::ptrdiff_t> DestMinusSource; // none: the source is a program constant
    unsigned FirstLength, LastLength;              // every length in between, ascending
    std::string (*Text)(unsigned Length);          // the source string of that length
};

std::string Empty(unsigned) {
    return "";
}
std::string LetterA(unsigned Length) {
    return std::string(Length, 'A');
}
std::string LetterB(unsigned Length) {
    return std::string(Length, 'B');
}
// Validate15: each text without its first character, copied one byte down.
std::string DigitsFrom2(unsigned Length) {
    return std::string("234567890").substr(0, Length);
}
std::string ClassesText(unsigned) {
    return " Classes,| Controls,| StdCtrls";
}

void PrintTo(const TInputCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class SuiteInputs : public TRecording, public ::testing::WithParamInterface<TInputCase> {};

TEST_P(SuiteInputs, PointersAndLengths) {
    const TInputCase& c = GetParam();
    EXPECT_TRUE(c.Test()) << "a correct copy fails " << c.Name;
    const unsigned count = c.LastLength - c.FirstLength + 1;
    ASSERT_EQ(Seen.size(), count);
    for (unsigned k = 0; k < count; ++k) {
        const TSeenCall& call = Seen[k];
        const unsigned length = c.FirstLength + k;
        SCOPED_TRACE("call " + std::to_string(k));
        EXPECT_EQ(call.Text, c.Text(length));
        EXPECT_EQ(Mod4(call.Source), c.SourceMod4);
        EXPECT_EQ(Mod4(call.Dest), c.DestMod4);
        if (c.DestMinusSource) {
            EXPECT_EQ(Distance(call.Source, call.Dest), *c.DestMinusSource);
        }
        if (k > 0 && c.Test != Validate15) {
            // The same local buffers for every length; test 15 takes new heap blocks.
            EXPECT_EQ(call.Source, Seen[0].Source);
            EXPECT_EQ(call.Dest, Seen[0].Dest);
        }
    }
}

// Tests 1 to 14 from the placement of their local buffers (the arrays' distance is the source
// array's size, or the test passes element 4, 25 or 250 of each); 15 on its heap blocks, whose
// 4-byte size header puts the string on a 4-byte boundary and the source one byte after it.
INSTANTIATE_TEST_SUITE_P(
    Tests, SuiteInputs,
    ::testing::Values(TInputCase{"Validate1", Validate1, 0, 2, 2, 0, 0, Empty},
                      TInputCase{"Validate2", Validate2, 0, 2, 2, 0, 0, Empty},
                      TInputCase{"Validate3", Validate3, 0, 0, std::nullopt, 1, 1, LetterB},
                      TInputCase{"Validate4", Validate4, 0, 0, std::nullopt, 1, 1, LetterB},
                      TInputCase{"Validate5", Validate5, 0, 1, 10001, 10000, 10000, LetterA},
                      TInputCase{"Validate6", Validate6, 0, 1, 4001, 1, 4000, LetterA},
                      TInputCase{"Validate7", Validate7, 1, 0, 11, 3, 3, LetterA},
                      TInputCase{"Validate8", Validate8, 1, 0, 11, 3, 3, LetterA},
                      TInputCase{"Validate9", Validate9, 1, 2, 401, 0, 351, LetterB},
                      TInputCase{"Validate10", Validate10, 2, 3, 4001, 0, 3501, LetterB},
                      TInputCase{"Validate11", Validate11, 3, 2, -1, 0, 0, Empty},
                      TInputCase{"Validate12", Validate12, 2, 0, -2, 1, 1, LetterA},
                      TInputCase{"Validate13", Validate13, 1, 2, -3, 2, 2, LetterA},
                      TInputCase{"Validate14", Validate14, 0, 0, -4, 3, 3, LetterA},
                      TInputCase{"Validate15", Validate15, 1, 0, -1, 6, 9, DigitsFrom2}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(TRecording, Validate3And4CopyAConstantInReadOnlyMemory) {
    for (TTest test : {Validate3, Validate4}) {
        Seen.clear();
        EXPECT_TRUE(test());
        ASSERT_EQ(Seen.size(), 1u);
        EXPECT_EQ(MappingPermissions(Seen[0].Source).substr(0, 2), "r-");
        EXPECT_NE(MappingPermissions(Seen[0].Dest).substr(0, 2), "r-");
    }
}

// Tests 11 to 14: the source ends exactly at the 4-byte-aligned top of the storage and the
// destination lies directly below the source, each as large as the string.
TEST_F(TRecording, ExactFitBuffersEndAtAnAlignedTop) {
    const TTest tests[] = {Validate11, Validate12, Validate13, Validate14};
    for (unsigned length = 0; length < 4; ++length) {
        Seen.clear();
        EXPECT_TRUE(tests[length]());
        ASSERT_EQ(Seen.size(), 1u);
        EXPECT_EQ(Mod4(Seen[0].Source + length + 1), 0u) << "Validate" << 11 + length;
        EXPECT_EQ(Seen[0].Source, Seen[0].Dest + length + 1) << "Validate" << 11 + length;
    }
}

TEST_F(TRecording, Validate17CopiesOneByteDownAtAnAddressWithBits0And3Set) {
    EXPECT_TRUE(Validate17());
    ASSERT_EQ(Seen.size(), 1u);
    const auto dest = reinterpret_cast<std::uintptr_t>(Seen[0].Dest);
    EXPECT_EQ(dest & 9, 9u);
    EXPECT_EQ(Seen[0].Source, Seen[0].Dest + 1);
    EXPECT_EQ(Seen[0].Text, ClassesText(0));
}

// Validate16: for every StrSize from 1 to 4095 and K from 1 to StrSize, two calls on the string
// that ends K bytes before the last byte of a page between two inaccessible pages: first onto
// itself, then to the first byte of that page. The second call may write its terminator into
// the source area, which shortens the string for the rest of that StrSize; the expected length
// follows that.
TEST_F(TRecording, Validate16WalksEveryStringEndBeforeTheNextPage) {
    constexpr std::uintptr_t PageSize = 4096;
    char* page = nullptr;
    unsigned strSize = 1, k = 1, cut = ~0u;
    bool secondOfPair = false;
    std::uint64_t calls = 0, faults = 0;
    std::string firstFault;
    auto fault = [&](const std::string& What) {
        if (faults++ == 0)
            firstFault = What + " at StrSize " + std::to_string(strSize) + ", K " +
                         std::to_string(k) + (secondOfPair ? ", second call" : ", first call");
    };
    Watcher = [&](char* Dest, const char* Source, std::size_t Length) {
        ++calls;
        if (page == nullptr) {
            page = const_cast<char*>(Source) - (PageSize - 2);
            if (reinterpret_cast<std::uintptr_t>(page) % PageSize != 0)
                fault("the string does not end before the page's last byte");
            if (MappingPermissions(page - PageSize) != "---p" ||
                MappingPermissions(page + PageSize) != "---p" ||
                MappingPermissions(page).substr(0, 2) != "rw")
                fault("the page does not lie between two inaccessible pages");
        }
        if (strSize > MAXSTRSIZE) {
            fault("more calls than the loops make");
            return;
        }
        const char* start = page + (PageSize - 1) - strSize;
        const std::size_t expected = std::min(strSize - k, cut);
        if (Source != start)
            fault("source at the wrong place");
        if (Dest != (secondOfPair ? page : start))
            fault("destination at the wrong place");
        if (Length != expected)
            fault("length " + std::to_string(Length) + " instead of " + std::to_string(expected));
        if (page[PageSize - 1] != 0)
            fault("no terminator on the page's last byte");
        if (secondOfPair) {
            // The copy's terminator lands at page + Length, inside the source from here on.
            const std::size_t below = PageSize - 1 - strSize;
            if (Length >= below && Length - below < cut)
                cut = static_cast<unsigned>(Length - below);
            if (++k > strSize) {
                ++strSize;
                k = 1;
                cut = ~0u;
            }
        }
        secondOfPair = !secondOfPair;
    };
    EXPECT_TRUE(Validate16());
    Watcher = nullptr;
    EXPECT_EQ(calls, 16773120u);
    EXPECT_EQ(strSize, MAXSTRSIZE + 1) << "the loops stopped early";
    EXPECT_EQ(faults, 0u) << firstFault;
}

} // namespace
