#include "CrosscheckWorkloads.h"

#include "BenchmarkData.h"
#include "StrCopyContract.h"

namespace {

// Functions of their own, as in the core, so that the loop counters and pointers stay in the
// registers a candidate preserves and both harnesses run the same kind of loop.
[[gnu::noinline]] void ThereAndBack(const TBenchmarkStrings& SourceStrings,
                                    const TBenchmarkStrings& DestinationStrings,
                                    std::uint32_t Count, std::uint32_t Runs) {
    for (; Runs != 0; --Runs)
        for (std::uint32_t I1 = 0; I1 < Count; ++I1) {
            char* Source = SourceStrings.Items[I1];
            char* Dest = DestinationStrings.Items[I1];
            StrCopyFunction(Dest, Source);
            StrCopyFunction(Source, Dest);
        }
}

[[gnu::noinline]] void CopyRepeatedly(char* Dest, const char* Source, std::uint32_t Runs) {
    for (; Runs != 0; --Runs)
        StrCopyFunction(Dest, Source);
}

void AllAlignments(std::uint32_t Runs) {
    char* Dest = DestinationArraySubBench3;
    char* Source = SourceArraySubBench3;
    std::uint32_t I1 = MAXSTRLENSUBBENCH3 - 1;
    while (I1 > MINSTRLENSUBBENCH3) {
        Dest[I1] = 0;
        Source[I1] = 0;
        CopyRepeatedly(Dest, Source, Runs);
        Dest[I1] = 66;
        Source[I1] = 65;
        Dest[0] = 67;
        Source[0] = 68;
        ++Dest;
        ++Source;
        I1 -= 2;
    }
}

} // namespace

double CallsPerRepeat(int SubBenchmark) {
    switch (SubBenchmark) {
    case 1:
        return double(NOOFRUNS) * CROSSOVERLENGTH * 2;
    case 2:
        return double(NOOFRUNS) * (MAXSTRLENSUBBENCH2 - CROSSOVERLENGTH) * 2;
    default:
        return double(NOOFRUNS) * 20;
    }
}

std::uint32_t ScoreScale(int SubBenchmark) {
    return SubBenchmark == 1 ? SUBBENCH1SCALE : SubBenchmark == 2 ? SUBBENCH2SCALE : SUBBENCH3SCALE;
}

void PrepareRepeat(int SubBenchmark) {
    if (SubBenchmark != 3)
        return;
    for (std::uint32_t I3 = 0; I3 < MAXSTRLENSUBBENCH3; ++I3) {
        DestinationArraySubBench3[I3] = 88;
        SourceArraySubBench3[I3] = static_cast<char>(I3 + 1);
    }
}

void RunRepeat(int SubBenchmark) {
    switch (SubBenchmark) {
    case 1:
        ThereAndBack(SourceStringArraySubBench1, DestinationStringArraySubBench1, CROSSOVERLENGTH,
                     NOOFRUNS);
        break;
    case 2:
        ThereAndBack(SourceStringArraySubBench2, DestinationStringArraySubBench2,
                     MAXSTRLENSUBBENCH2 - CROSSOVERLENGTH, NOOFRUNS);
        break;
    default:
        AllAlignments(NOOFRUNS);
        break;
    }
}
