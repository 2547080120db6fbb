#include "validation/ValidationSuite.h"

#include "candidates/CheckedStrCopy.h"
#include "candidates/StrCopyContract.h"
#include "platform/FaultGuard.h"
#include "validation/MemoryManager.h"
#include "validation/StrUtils.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <sys/mman.h>

// The local buffers of each test lie in one storage block from a 16-byte-aligned base, at the
// offsets that fix the low address bits of the pointers passed (source and destination modulo
// 4), since the candidates' code paths depend on them.
//
// Every call of the candidate goes through CheckedStrCopy, and every call and every read of
// memory that the candidate returned or wrote lies inside the fault guard: a routine that breaks
// its register contract, returns a wild pointer, faults, traps or never returns ends its test
// with an exception and so fails, instead of ending or corrupting the suite.

namespace {

// The source of tests 3 and 4: a constant in read-only memory on a 4-byte boundary.
alignas(4) const char ConstB[] = "B";

template <class Body> bool Faulting(Body&& body) {
    bool result = false;
    GuardProcessorFaults([&] { result = body(); });
    return result;
}

// Tests 11 to 14: the buffers are exactly as large as the string, below a 4-aligned top.
bool ExactFit(unsigned Length) {
    try {
        return Faulting([Length] {
            alignas(16) char storage[16];
            char* top = storage + 16;
            const unsigned size = Length + 1;
            char* DestArray = top - 2 * size;
            char* SrcArray = top - size;
            for (unsigned i = 0; i < Length; ++i)
                SrcArray[i] = 'A';
            SrcArray[Length] = 0;
            for (unsigned i = 0; i < size; ++i)
                DestArray[i] = 'x';
            char* R = CheckedStrCopy(DestArray, SrcArray);
            if (R != DestArray)
                return false;
            for (unsigned i = 0; i < size; ++i)
                if (DestArray[i] != SrcArray[i])
                    return false;
            return true;
        });
    } catch (...) {
        return false;
    }
}

// Tests 9 and 10: every length from a fixed start, checked on all three sides.
bool EveryLengthFrom(unsigned N, unsigned Start, unsigned LastEnd, char* Storage) {
    char* SrcArray = Storage;
    char* DestArray = Storage + N;
    char* DestCopyArray = Storage + 2 * N;
    for (unsigned End = Start; End <= LastEnd; ++End) {
        std::memset(SrcArray, 'B', N);
        std::memset(DestArray, 'Y', N);
        std::memset(DestCopyArray, 'Y', N);
        SrcArray[End] = 0;
        char* R = CheckedStrCopy(DestArray + Start, SrcArray + Start);
        if (*R != SrcArray[Start])
            return false;
        for (unsigned i = Start + 1; i <= End; ++i)
            if (DestArray[i] != SrcArray[i])
                return false;
        for (unsigned i = End + 1; i < N; ++i)
            if (DestArray[i] != DestCopyArray[i])
                return false;
        for (unsigned i = 0; i < Start; ++i)
            if (DestArray[i] == SrcArray[i])
                return false;
    }
    return true;
}

// Tests 7 and 8: a three-character string in the middle of an 11-byte buffer.
bool MiddleOfBuffer(bool WithWitness) {
    return Faulting([WithWitness] {
        alignas(16) char storage[1 + 3 * 11];
        storage[0] = '#'; // the byte of other data at the base
        char* SrcArray = storage + 1;
        char* DestArray = storage + 12;
        char* DestCopyArray = storage + 23;
        std::memset(SrcArray, 'A', 11);
        std::memset(DestArray, 'X', 11);
        std::memset(DestCopyArray, 'X', 11);
        SrcArray[7] = 0;
        char* R = CheckedStrCopy(DestArray + 4, SrcArray + 4);
        if (*R != SrcArray[4])
            return false;
        for (int i = 5; i <= 7; ++i)
            if (DestArray[i] != SrcArray[i])
                return false;
        for (int i = 8; i <= 10; ++i)
            if (WithWitness ? DestArray[i] != DestCopyArray[i] : DestArray[i] == SrcArray[i])
                return false;
        for (int i = 0; i <= 3; ++i)
            if (DestArray[i] == SrcArray[i])
                return false;
        return true;
    });
}

// Tests 1 and 2: an empty source in front of one more byte; test 1 also requires that this byte
// was not copied.
bool EmptySource(char SrcBehind, char Dest0, char Dest1, bool CheckBehind) {
    return Faulting([=] {
        alignas(16) char storage[4];
        char* SrcArray = storage;
        char* DestArray = storage + 2;
        SrcArray[0] = 0;
        SrcArray[1] = SrcBehind;
        DestArray[0] = Dest0;
        DestArray[1] = Dest1;
        char* R = CheckedStrCopy(DestArray, SrcArray);
        return R == DestArray && DestArray[0] == SrcArray[0] &&
               (!CheckBehind || DestArray[1] != SrcArray[1]);
    });
}

void ReleaseKeepingFirstError(char* Str, std::exception_ptr& Error) {
    try {
        StrDispose(Str);
    } catch (...) {
        if (!Error)
            Error = std::current_exception();
    }
}

} // namespace

bool Validate1() {
    return EmptySource('X', 'A', 'A', true);
}

bool Validate2() {
    return EmptySource('y', 'X', 'i', false);
}

bool Validate3() {
    return Faulting([] {
        alignas(16) char DestArray[2];
        DestArray[0] = 'X';
        char* R = CheckedStrCopy(DestArray, ConstB);
        return *R == 'B';
    });
}

bool Validate4() {
    return Faulting([] {
        alignas(16) char DestArray[2];
        DestArray[0] = 'X';
        CheckedStrCopy(DestArray, ConstB);
        return DestArray[0] == 'B';
    });
}

bool Validate5() {
    constexpr unsigned SrcArraySize = 10001, DestArraySize = 10001;
    static_assert(SrcArraySize == DestArraySize, "SrcArray and DestArray not same size");
    return Faulting([] {
        alignas(16) char storage[SrcArraySize + DestArraySize];
        char* SrcArray = storage;
        char* DestArray = storage + SrcArraySize;
        std::memset(SrcArray, 'A', 10000);
        SrcArray[10000] = 0;
        std::memset(DestArray, 'X', 10000);
        DestArray[10000] = 0;
        char* R = CheckedStrCopy(DestArray, SrcArray);
        return R == DestArray && StrComp(SrcArray, DestArray) == 0;
    });
}

bool Validate6() {
    constexpr unsigned SrcArraySize = 4001, DestArraySize = 4001;
    static_assert(SrcArraySize == DestArraySize, "SrcArray and DestArray not same size");
    return Faulting([] {
        alignas(16) char storage[SrcArraySize + DestArraySize];
        char* SrcArray = storage;
        char* DestArray = storage + SrcArraySize;
        for (unsigned ArraySize = 2; ArraySize <= DestArraySize; ++ArraySize) {
            std::memset(SrcArray, 'A', ArraySize - 1);
            SrcArray[ArraySize - 1] = 0;
            std::memset(DestArray, 'X', ArraySize - 1);
            DestArray[ArraySize - 1] = 0;
            CheckedStrCopy(DestArray, SrcArray);
            if (StrComp(SrcArray, DestArray) != 0)
                return false;
        }
        return true;
    });
}

bool Validate7() {
    return MiddleOfBuffer(false);
}

bool Validate8() {
    return MiddleOfBuffer(true);
}

bool Validate9() {
    return Faulting([] {
        alignas(16) char storage[3 * 401];
        return EveryLengthFrom(401, 25, 376, storage);
    });
}

bool Validate10() {
    return Faulting([] {
        alignas(16) char storage[3 * 4001];
        return EveryLengthFrom(4001, 250, 3751, storage);
    });
}

bool Validate11() {
    return ExactFit(0);
}
bool Validate12() {
    return ExactFit(1);
}
bool Validate13() {
    return ExactFit(2);
}
bool Validate14() {
    return ExactFit(3);
}

bool Validate15() {
    static const char* const Texts[] = {"1234567", "12345678", "123456789", "1234567890"};
    for (const char* S : Texts) {
        char* P = StrNew(S);
        char* F = nullptr;
        bool ok = false;
        std::exception_ptr error;
        try {
            F = StrNew(S);
            StrCopy(F, F + 1);
            GuardProcessorFaults([&] {
                CheckedStrCopy(P, P + 1);
                ok = StrComp(P, F) == 0;
            });
        } catch (...) {
            error = std::current_exception();
        }
        // Whatever happened, both blocks go back; releasing a damaged block fails as well.
        ReleaseKeepingFirstError(P, error);
        ReleaseKeepingFirstError(F, error);
        if (error)
            std::rethrow_exception(error);
        if (!ok)
            return false;
    }
    return true;
}

namespace {

// Validate16's case: the string of StrSize - K characters starts StrSize + 1 bytes before the
// no-access page behind it, its terminator K + 1 bytes before it; Dest is Source itself or the
// first byte of the page (ToPage).
std::string Validate16Case(unsigned StrSize, unsigned K, bool ToPage) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "length %u, terminator %u bytes before a no-access page, Source %u bytes "
                  "before it, %s",
                  StrSize - K, K + 1, StrSize + 1,
                  ToPage ? "Dest at the first byte of a page" : "Dest = Source");
    return text;
}

} // namespace

bool Validate16() {
    constexpr std::uintptr_t PageSize = 4096;
    char* Pages = static_cast<char*>(MeridianGetMem(16384));
    char* BasePage =
        reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(Pages) & ~(PageSize - 1));
    // The results of the protection calls are not examined: a refused protection only means
    // the test runs without that guard.
    mprotect(BasePage + 4096, PageSize, PROT_NONE);
    mprotect(BasePage + 12288, PageSize, PROT_NONE);
    char* Page = BasePage + 8192;
    auto restore = [&] {
        mprotect(BasePage + 4096, PageSize, PROT_READ | PROT_WRITE);
        mprotect(BasePage + 12288, PageSize, PROT_READ | PROT_WRITE);
        MeridianFreeMem(Pages);
    };
    // The case in progress, so that a fault names it as the contract check names its cases.
    unsigned CaseSize = 0, CaseK = 0;
    bool CaseToPage = false;
    try {
        GuardProcessorFaults([&] {
            char* PageBorderAdr = Page + 4095;
            for (unsigned StrSize = 1; StrSize <= MAXSTRSIZE; ++StrSize) {
                char* StrStartAdr = PageBorderAdr - StrSize;
                std::memset(StrStartAdr, 'X', StrSize);
                char* TerminatorAdr = PageBorderAdr;
                *TerminatorAdr = 0;
                for (unsigned K = 1; K <= StrSize; ++K) {
                    --TerminatorAdr;
                    *TerminatorAdr = 0;
                    CaseSize = StrSize;
                    CaseK = K;
                    CaseToPage = false;
                    CheckedStrCopy(StrStartAdr, StrStartAdr);
                    CaseToPage = true;
                    CheckedStrCopy(Page, StrStartAdr);
                }
            }
        });
    } catch (const EProcessorFault& Fault) {
        restore();
        throw EProcessorFault(Fault.Signal, Fault.Address,
                              Validate16Case(CaseSize, CaseK, CaseToPage) + ": " + Fault.what());
    } catch (...) {
        // The exception is the test's failure; it leaves once the pages are given back.
        restore();
        throw;
    }
    restore();
    return true;
}

bool Validate17() {
    static const char S[] = "| Classes,| Controls,| StdCtrls";
    char* F = StrAlloc(sizeof S - 1 + 17);
    bool ok = false;
    std::exception_ptr error;
    try {
        char* P = F;
        while ((reinterpret_cast<std::uintptr_t>(P) & 9) != 9)
            ++P;
        StrPCopy(P, S);
        // The returned pointer may be anything: it is read under the guard.
        GuardProcessorFaults([&] {
            P = CheckedStrCopy(P, P + 1);
            ok = StrComp(P, " Classes,| Controls,| StdCtrls") == 0;
        });
    } catch (...) {
        error = std::current_exception();
    }
    ReleaseKeepingFirstError(F, error);
    if (error)
        std::rethrow_exception(error);
    return ok;
}

const std::array<TValidationTest, 17> ValidationTests = {
    Validate1,  Validate2,  Validate3,  Validate4,  Validate5,  Validate6,
    Validate7,  Validate8,  Validate9,  Validate10, Validate11, Validate12,
    Validate13, Validate14, Validate15, Validate16, Validate17};

bool ValidateComplete() {
    try {
        for (TValidationTest test : ValidationTests)
            if (!test())
                return false;
        return true;
    } catch (...) {
        return false;
    }
}
