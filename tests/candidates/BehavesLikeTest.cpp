// Families whose code repeats another routine's steps must be indistinguishable from it for the
// caller: StrCopy_RVM_IA32_3 is StrCopy_RVM_IA32_2's bytes, StrCopy_Nux_IA32_1 repeats
// StrCopy_RVM_IA32_1's loop with a zero-extending load, StrCopy_Wep_IA32_4 is the reference
// routine under another name.
//
// Each copy is held to the model routine twice: at the page ends (the source's terminator is the
// last byte before a no-access page, Dest[n] the last byte before another, canaries in front of
// Dest), so a read past the terminator or a write past Dest[n] faults alike; and in ordinary
// buffers at every Dest offset 0..3 and source offset 0..1, comparing the returned pointer and
// every byte around Dest. The model routine itself is checked against the input, since
// agreement alone would let a fault shared by both pass.
#include "tests/candidates/PageEndCopy.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Bytes(unsigned Length, unsigned First) {
    std::string s;
    for (unsigned i = 0; i < Length; ++i)
        s += static_cast<char>((First + i) % 255 + 1);
    return s;
}

std::string EveryByte(bool Descending) {
    std::string text;
    for (int b = 1; b <= 255; ++b)
        text += static_cast<char>(Descending ? 256 - b : b);
    return text;
}

// Strings that end at each exit of the model routines (odd first byte, zero first byte of a
// word, zero second byte, the unrolled steps of the byte loops), bytes at both ends of the
// word compare with 0xFF, and high characters for the zero-extending load.
const std::vector<std::string>& Inputs() {
    static const std::vector<std::string> inputs = {"",
                                                    "a",
                                                    "ab",
                                                    "abc",
                                                    "\x80",
                                                    "\xFF",
                                                    "\xFF\x01",
                                                    "\x01\xFF",
                                                    "\x80\x7F",
                                                    "\xFF\x01\x7F",
                                                    "\xFE\xFF\xFF",
                                                    HighText(33),
                                                    EveryByte(false),
                                                    EveryByte(true),
                                                    std::string(79, 'z'),
                                                    Bytes(15, 0),
                                                    Bytes(16, 100),
                                                    Bytes(17, 200),
                                                    Bytes(31, 7),
                                                    Bytes(32, 250),
                                                    Bytes(33, 33),
                                                    Bytes(255, 0),
                                                    Bytes(256, 128)};
    return inputs;
}

constexpr std::size_t MaxInput = 256;

struct TBehavesLikeCase : NamedCase {
    const char* Model;                 // the routine the copies must match
    std::vector<const char*> Families; // every copy of these
    unsigned Copies;                   // how many copies the families have together
};

class BehavesLike : public ::testing::TestWithParam<TBehavesLikeCase> {
protected:
    std::vector<std::string> CopyNames() const {
        std::vector<std::string> names;
        for (const char* family : GetParam().Families)
            for (const std::string& name : CopiesOf(family))
                names.push_back(name);
        return names;
    }
};

TEST_P(BehavesLike, AtThePageEnds) {
    const std::vector<std::string> copies = CopyNames();
    ASSERT_EQ(copies.size(), GetParam().Copies);
    TStrCopyFunction model = RoutineNamed(GetParam().Model);
    for (const std::string& text : Inputs()) {
        TPageEndOutcome reference = CopyAtPageEnds(model, text);
        EXPECT_TRUE(reference.Failures.empty()) << JoinFailures(reference.Failures);
        EXPECT_EQ(reference.Window, PageEndExpected(text)) << "length " << text.size();
        for (const std::string& name : copies) {
            TPageEndOutcome outcome = CopyAtPageEnds(RoutineNamed(name), text);
            EXPECT_EQ(outcome.Failures, reference.Failures) << name << ", length " << text.size();
            EXPECT_EQ(outcome.Window, reference.Window) << name << ", length " << text.size();
        }
    }
}

TEST_P(BehavesLike, AtEveryDestAndSourceOffset) {
    const std::vector<std::string> copies = CopyNames();
    ASSERT_EQ(copies.size(), GetParam().Copies);
    TStrCopyFunction model = RoutineNamed(GetParam().Model);
    constexpr unsigned Margin = 8;
    alignas(16) char source[2 + MaxInput + 1 + Margin];
    alignas(16) char reference[Margin + 4 + MaxInput + 1 + Margin];
    alignas(16) char twin[sizeof reference];
    for (const std::string& name : copies) {
        TStrCopyFunction routine = RoutineNamed(name);
        for (const std::string& input : Inputs())
            for (unsigned so = 0; so < 2; ++so)
                for (unsigned d_o = 0; d_o < 4; ++d_o) {
                    std::memset(source, 'Q', sizeof source); // junk behind the terminator
                    std::memcpy(source + so, input.c_str(), input.size() + 1);
                    std::memset(reference, CanaryByte, sizeof reference);
                    std::memcpy(twin, reference, sizeof reference);
                    char* r = model(reference + Margin + d_o, source + so);
                    char* t = routine(twin + Margin + d_o, source + so);
                    SCOPED_TRACE(name + ", length " + std::to_string(input.size()) +
                                 ", source offset " + std::to_string(so) + ", Dest offset " +
                                 std::to_string(d_o));
                    EXPECT_EQ(t - twin, r - reference);
                    EXPECT_EQ(std::memcmp(twin, reference, sizeof twin), 0);
                    EXPECT_EQ(
                        std::memcmp(reference + Margin + d_o, input.c_str(), input.size() + 1), 0);
                }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Families, BehavesLike,
    ::testing::Values(
        TBehavesLikeCase{{"RvmIA32_3AndIA32_2LikeIA32_2a"},
                         "StrCopy_RVM_IA32_2_a",
                         {"StrCopy_RVM_IA32_2", "StrCopy_RVM_IA32_3"},
                         8},
        TBehavesLikeCase{
            {"NuxIA32_1LikeRvmIA32_1a"}, "StrCopy_RVM_IA32_1_a", {"StrCopy_Nux_IA32_1"}, 4},
        TBehavesLikeCase{{"WepIA32_4LikeTheReference"}, "StrCopy", {"StrCopy_Wep_IA32_4"}, 4}),
    CaseName());

} // namespace
