/*
 * Proves that timed repeats really copied, and bounds their reported times, through a section of
 * memory shared by parent and worker. The parent fills the section with PrepareRepeatChecks; the
 * worker then brackets each repeat with BeginCheckedRepeat, which loads the pool into Source, and
 * EndCheckedRepeat, which stores a digest of Dest. ConfirmRepeatChecks recomputes those digests
 * from the pool, while TRepeatWatch polls Current to time the repeats from outside.
 * FillTurnContent and TurnContentKept do the same check within one process, with TurnDigest in
 * place of the section.
 */
#include "bench/CheckedRepeats.h"

#include "bench/BenchmarkData.h"
#include "candidates/ConfirmedCopies.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::uint32_t SectionMagic = 0x5052434D; // "MCRP"
constexpr std::size_t PoolSize = 4608;             // the longest content: Sub2's 4585 characters

struct TSection {
    std::uint32_t Magic;
    std::uint32_t Number; // the preparation's: the worker counts repetitions from each anew
    // The repeat being timed (RepeatCode), 0 between repeats: what the parent's clock watches.
    std::uint32_t Current;
    // Indexed by repetition, sub-benchmark - 1 and repeat - 1. Pool below has no repetition index,
    // so repeat r copies the same content in every repetition of one preparation.
    std::uint32_t Taken[MaxCheckedRepetitions][3][NOOFREPEATS];
    std::uint64_t Digest[MaxCheckedRepetitions][3][NOOFREPEATS];
    unsigned char Pool[3][NOOFREPEATS][PoolSize];
};
static_assert(sizeof(TSection) <= ConfirmationAreaSize - RepeatSectionOffset);

// Sub3's copies that survive a repeat: the last of its 20 steps copies positions 19 to 29, and
// the steps' own writes cover 0 .. 19 and 30 .. 49 afterwards.
constexpr std::size_t Sub3FirstCopied = 20, Sub3EndCopied = 30;

// Numbers the repeats from 1, since 0 means idle. Rep 1, Sub 2, RepeatNo 3 gives 1 + (1 * 3 + 1) *
// 12 + 2 = 51; the highest, Rep 15, Sub 3, RepeatNo 12, gives 576.
std::uint32_t RepeatCode(unsigned Rep, int Sub, unsigned RepeatNo) {
    return 1 + (Rep * 3 + static_cast<unsigned>(Sub - 1)) * NOOFREPEATS + (RepeatNo - 1);
}

TSection* WorkerSection = nullptr;
unsigned WorkerRepetition[3] = {};
// The preparation the counters above belong to; 0 stands for none yet, a number
// PrepareRepeatChecks never draws.
std::uint32_t WorkerNumber = 0;
std::uint64_t TurnDigest = 0; // what Dest must hold after the turn FillTurnContent set up

// Passing the result back in as Hash continues the digest, so hashing a text and then its
// terminator equals hashing both in one call. ExpectedDigest relies on this to match
// EndCheckedRepeat, which hashes length + 1 bytes at once.
std::uint64_t Digest(const unsigned char* Bytes, std::size_t Size, std::uint64_t Hash) {
    for (std::size_t i = 0; i < Size; ++i) {
        Hash ^= Bytes[i];
        Hash *= 0x100000001B3ull;
    }
    return Hash;
}
constexpr std::uint64_t DigestStart = 0xCBF29CE484222325ull;

const TBenchmarkStrings& SourceStrings(int Sub) {
    return Sub == 1 ? SourceStringArraySubBench1 : SourceStringArraySubBench2;
}
const TBenchmarkStrings& DestStrings(int Sub) {
    return Sub == 1 ? DestinationStringArraySubBench1 : DestinationStringArraySubBench2;
}
// Sub1's strings have lengths 1 .. 30, Sub2's 31 .. 100.
std::uint32_t FirstLength(int Sub) {
    return Sub == 1 ? 1 : CROSSOVERLENGTH + 1;
}
std::uint32_t StringCount(int Sub) {
    return Sub == 1 ? CROSSOVERLENGTH : MAXSTRLENSUBBENCH2 - CROSSOVERLENGTH;
}

// The digest of what Dest holds after an honest repeat on Pool, as End computes it from Dest.
std::uint64_t ExpectedDigest(int Sub, const unsigned char* Pool) {
    if (Sub == 3)
        return Digest(Pool + Sub3FirstCopied, Sub3EndCopied - Sub3FirstCopied, DigestStart);
    std::uint64_t hash = DigestStart;
    // Pool holds the strings back to back without terminators, the layout BeginCheckedRepeat reads
    // too: Sub1's third string, of length 3, starts at 1 + 2 = 3.
    std::size_t at = 0;
    const unsigned char terminator = 0;
    for (std::uint32_t k = 0; k < StringCount(Sub); ++k) {
        const std::uint32_t length = FirstLength(Sub) + k;
        hash = Digest(Pool + at, length, hash);
        hash = Digest(&terminator, 1, hash);
        at += length;
    }
    return hash;
}

// Finds each length with strlen, so the text must hold no zero before its terminator; that is one
// reason content is drawn from 1 .. 255.
void RefillStrings(const TBenchmarkStrings& Strings, char Fill) {
    for (std::uint32_t k = 0; k < Strings.Count; ++k)
        std::memset(Strings.Items[k], Fill, std::strlen(Strings.Items[k]));
}

} // namespace

void PrepareRepeatChecks(unsigned char* Section, std::mt19937& Random) {
    TSection* section = reinterpret_cast<TSection*>(Section);
    // Digest can keep old values, because ConfirmRepeatChecks reads a digest only where Taken is
    // 1.
    std::memset(section->Taken, 0, sizeof section->Taken);
    section->Current = 0;
    std::uint32_t number;
    // A number equal to the last one would keep a worker that has already seen it from restarting
    // its repetition counters.
    do
        number = static_cast<std::uint32_t>(Random());
    while (number == 0 || number == section->Number);
    section->Number = number;
    for (auto& sub : section->Pool)
        for (auto& pool : sub)
            for (unsigned char& byte : pool)
                byte = static_cast<unsigned char>(1 + Random() % 255);
    section->Magic = SectionMagic;
}

std::string ConfirmRepeatChecks(const unsigned char* Section, unsigned Repetitions) {
    const TSection* section = reinterpret_cast<const TSection*>(Section);
    const unsigned checked =
        Repetitions < MaxCheckedRepetitions ? Repetitions : MaxCheckedRepetitions;
    for (unsigned rep = 0; rep < checked; ++rep)
        for (int sub = 1; sub <= 3; ++sub)
            for (unsigned r = 0; r < NOOFREPEATS; ++r) {
                // Tested before the digest, which may be a leftover of an earlier preparation when
                // this repeat was never recorded.
                if (section->Taken[rep][sub - 1][r] != 1)
                    return "answered before its checked timed repeats were made";
                if (section->Digest[rep][sub - 1][r] !=
                    ExpectedDigest(sub, section->Pool[sub - 1][r]))
                    return "was timed without copying: Sub" + std::to_string(sub) +
                           ", repetition " + std::to_string(rep + 1) + ", timed repeat " +
                           std::to_string(r + 1) + ": Dest does not hold the parent's content";
            }
    return "";
}

// Must have returned true before BeginCheckedRepeat is used, which dereferences the section
// without testing it for null.
bool RepeatChecksOn() {
    WorkerSection = reinterpret_cast<TSection*>(WorkerRepeatSection());
    return WorkerSection != nullptr && WorkerSection->Magic == SectionMagic;
}

namespace {

// Repetitions beyond the last slot share it; the first counts from Begin's first repeat.
unsigned RepetitionSlot(int SubBenchmark) {
    const unsigned counted = WorkerRepetition[SubBenchmark - 1];
    // A count of 1 gives slot 0, 16 gives slot 15, and so does 20. The case for 0 keeps the
    // unsigned subtraction from wrapping.
    return counted == 0                      ? 0
           : counted < MaxCheckedRepetitions ? counted - 1
                                             : MaxCheckedRepetitions - 1;
}

} // namespace

void BeginCheckedRepeat(int SubBenchmark, unsigned RepeatNo) {
    WorkerSection = reinterpret_cast<TSection*>(WorkerRepeatSection());
    if (WorkerSection->Number != WorkerNumber) {
        WorkerNumber = WorkerSection->Number;
        for (unsigned& repetition : WorkerRepetition)
            repetition = 0;
    }
    // Only repeat 1 advances the counter, so each repetition has to start with it; the other
    // repeats and EndCheckedRepeat then find the same slot.
    if (RepeatNo == 1)
        ++WorkerRepetition[SubBenchmark - 1];
    const unsigned char* pool = WorkerSection->Pool[SubBenchmark - 1][RepeatNo - 1];
    if (SubBenchmark == 3) {
        std::memcpy(SourceArraySubBench3, pool, MAXSTRLENSUBBENCH3);
    } else {
        const TBenchmarkStrings& source = SourceStrings(SubBenchmark);
        const TBenchmarkStrings& dest = DestStrings(SubBenchmark);
        std::size_t at = 0;
        for (std::uint32_t k = 0; k < source.Count; ++k) {
            const std::uint32_t length = FirstLength(SubBenchmark) + k;
            // Copies length bytes only, leaving the terminator that Build wrote in place. Dest is
            // reset by known length, not strlen, so the result of the previous repeat cannot
            // remain in it.
            std::memcpy(source.Items[k], pool + at, length);
            std::memset(dest.Items[k], 'B', length);
            at += length;
        }
    }
    // Stored after the content is in place: the parent's clock would otherwise count the filling
    // as part of the repeat and could refuse an honest figure.
    __atomic_store_n(&WorkerSection->Current,
                     RepeatCode(RepetitionSlot(SubBenchmark), SubBenchmark, RepeatNo),
                     __ATOMIC_RELEASE);
}

void EndCheckedRepeat(int SubBenchmark, unsigned RepeatNo) {
    // Cleared before the hashing below, which is not part of the timed work either.
    __atomic_store_n(&WorkerSection->Current, 0u, __ATOMIC_RELEASE);
    const unsigned rep = RepetitionSlot(SubBenchmark);
    std::uint64_t hash = DigestStart;
    if (SubBenchmark == 3) {
        hash = Digest(reinterpret_cast<const unsigned char*>(DestinationArraySubBench3) +
                          Sub3FirstCopied,
                      Sub3EndCopied - Sub3FirstCopied, hash);
    } else {
        const TBenchmarkStrings& dest = DestStrings(SubBenchmark);
        // Hashes the terminator with the text, so a copy that leaves it out fails. This has to
        // precede the refill, which overwrites the copied content.
        for (std::uint32_t k = 0; k < dest.Count; ++k)
            hash = Digest(reinterpret_cast<const unsigned char*>(dest.Items[k]),
                          FirstLength(SubBenchmark) + k + 1, hash);
        RefillStrings(SourceStrings(SubBenchmark), 'A');
        RefillStrings(dest, 'B');
    }
    WorkerSection->Digest[rep][SubBenchmark - 1][RepeatNo - 1] = hash;
    // Set after the digest is stored, as it declares that digest valid.
    WorkerSection->Taken[rep][SubBenchmark - 1][RepeatNo - 1] = 1;
}

TRepeatWatch::TRepeatWatch(const unsigned char* Section, bool Thread)
    : FSection(Section), FFirst(MaxCheckedRepetitions * 3 * NOOFREPEATS + 1), FLast(FFirst.size()) {
    if (Thread)
        FThread = std::thread([this] {
            while (!FStop) {
                Look();
                std::this_thread::sleep_for(RepeatWatchInterval);
            }
        });
}

TRepeatWatch::~TRepeatWatch() {
    Stop();
}

// Joining is what makes FFirst and FLast readable, as they have no lock of their own. A second
// call finds nothing to join, so the destructor may follow an explicit Stop.
void TRepeatWatch::Stop() {
    FStop = true;
    if (FThread.joinable())
        FThread.join();
}

void TRepeatWatch::Look() {
    const TSection* section = reinterpret_cast<const TSection*>(FSection);
    // The repeat ran at the moment of the load, which lies between the two readings: the first
    // look counts from the later one, the last up to the earlier one.
    const auto before = std::chrono::steady_clock::now();
    const std::uint32_t current = __atomic_load_n(&section->Current, __ATOMIC_ACQUIRE);
    const auto after = std::chrono::steady_clock::now();
    // The value comes from memory the worker can write, so it is range-checked before it serves as
    // an index.
    if (current != 0 && current < FFirst.size()) {
        if (FFirst[current] == TTime{})
            FFirst[current] = after;
        FLast[current] = before;
    }
}

double TRepeatWatch::AtLeastSeconds(unsigned Repetition, int SubBenchmark,
                                    unsigned RepeatNo) const {
    const std::uint32_t code = RepeatCode(Repetition, SubBenchmark, RepeatNo);
    // A single look leaves FLast before FFirst and so proves no duration. Two looks, at 100.0 to
    // 100.1 ms and 110.0 to 110.1 ms, prove 110.0 - 100.1 = 9.9 ms. Repetition must be below
    // MaxCheckedRepetitions, as code is not checked here.
    if (FFirst[code] == TTime{} || FLast[code] <= FFirst[code])
        return 0;
    return std::chrono::duration<double>(FLast[code] - FFirst[code]).count();
}

std::string BoundByTheParentsClock(const TRepeatWatch& Watch, unsigned Repetition, int SubBenchmark,
                                   double FastestRepeatSeconds) {
    double shortest = -1;
    for (unsigned r = 1; r <= NOOFREPEATS; ++r) {
        const double seen = Watch.AtLeastSeconds(Repetition, SubBenchmark, r);
        // The minimum is used because the reported fastest repeat may be any of the twelve. One
        // repeat never seen running makes it 0, and the bound then refuses no figure.
        if (shortest < 0 || seen < shortest)
            shortest = seen;
    }
    // With a shortest repeat of 12.345 ms, a reported 10.2 ms passes (10.2 * 1.02 + 2 = 12.404),
    // while 10.0 ms gives 12.2 and is refused.
    if (FastestRepeatSeconds * (1 + ParentClockTolerance) + ParentClockSlackSeconds >= shortest)
        return "";
    char text[200];
    std::snprintf(text, sizeof text,
                  "reported a timed repeat faster than the parent's clock allows: Sub%d, "
                  "repetition %u: %.3f ms, while every repeat took at least %.3f ms",
                  SubBenchmark, Repetition + 1, FastestRepeatSeconds * 1e3, shortest * 1e3);
    return text;
}

namespace {

// The digest of what Dest must hold after an honest turn, from Source as it is now; or of what
// Dest holds (FromDest).
std::uint64_t TurnDigestOf(int SubBenchmark, bool FromDest) {
    if (SubBenchmark == 3)
        return Digest(reinterpret_cast<const unsigned char*>(FromDest ? DestinationArraySubBench3
                                                                      : SourceArraySubBench3) +
                          Sub3FirstCopied,
                      Sub3EndCopied - Sub3FirstCopied, DigestStart);
    const TBenchmarkStrings& strings =
        FromDest ? DestStrings(SubBenchmark) : SourceStrings(SubBenchmark);
    std::uint64_t hash = DigestStart;
    for (std::uint32_t k = 0; k < strings.Count; ++k)
        hash = Digest(reinterpret_cast<const unsigned char*>(strings.Items[k]),
                      FirstLength(SubBenchmark) + k + 1, hash);
    return hash;
}

} // namespace

void FillTurnContent(int SubBenchmark, std::mt19937& Random) {
    const auto fill = [&](char* Text, std::size_t Length) {
        for (std::size_t i = 0; i < Length; ++i)
            Text[i] = static_cast<char>(1 + Random() % 255);
    };
    if (SubBenchmark == 3) {
        fill(SourceArraySubBench3, MAXSTRLENSUBBENCH3);
    } else {
        const TBenchmarkStrings& source = SourceStrings(SubBenchmark);
        for (std::uint32_t k = 0; k < source.Count; ++k)
            fill(source.Items[k], FirstLength(SubBenchmark) + k);
    }
    // Taken before the turn runs, so changes the routine makes to Source cannot alter the
    // expectation. It holds one turn only: TurnContentKept must follow for the same SubBenchmark
    // before the next fill.
    TurnDigest = TurnDigestOf(SubBenchmark, false);
}

bool TurnContentKept(int SubBenchmark) {
    // Compared before the refill below, which would erase the evidence.
    const bool kept = TurnDigestOf(SubBenchmark, true) == TurnDigest;
    if (SubBenchmark != 3) {
        RefillStrings(SourceStrings(SubBenchmark), 'A');
        RefillStrings(DestStrings(SubBenchmark), 'B');
    }
    return kept;
}
