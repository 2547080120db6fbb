#include "validation/SuiteVerdict.h"

#include "candidates/CheckedStrCopy.h"
#include "platform/FaultGuard.h"
#include "validation/ValidationSuite.h"

#include <exception>
#include <iterator>

namespace {

// What a false result of each test says about the routine, in the order of ValidationTests.
const char* const FailureTexts[] = {
    "empty source: Dest not returned, no terminator, or the byte behind it copied",
    "empty source: Dest not returned or no terminator written",
    "the returned pointer does not point at the copy",
    "the copy of a one-character string did not arrive in Dest",
    "a string of 10000 characters copied wrongly or Dest not returned",
    "a string of some length from 1 to 4000 copied wrongly",
    "a short string in a buffer: wrong copy, or bytes in front of or behind it written",
    "a short string in a buffer: wrong copy, or bytes in front of or behind it written",
    "lengths 0 to 351 at offset 25: wrong copy, or bytes outside it written",
    "lengths 0 to 3501 at offset 250: wrong copy, or bytes outside it written",
    "an empty string in a 1-byte buffer: wrong copy, wrong result or a fault",
    "a 1-character string in a 2-byte buffer: wrong copy, wrong result or a fault",
    "a 2-character string in a 3-byte buffer: wrong copy, wrong result or a fault",
    "a 3-character string in a 4-byte buffer: wrong copy, wrong result or a fault",
    "Source = Dest + 1 in heap blocks the string fills: wrong copy",
    "strings next to a no-access page",
    "Source = Dest + 1 at an odd address: wrong copy or wrong result",
};
// Texts are looked up by test position, so a test added without a text must not compile. Only the
// count is checked, not the order.
static_assert(std::size(FailureTexts) == ValidationTests.size());

// The case of each test, as a fault inside it is reported: the lengths and where Source and Dest
// lie. Tests 11 to 14 turn a fault into false and give their failure text; test 16 names the
// case it met itself.
const char* const CaseTexts[] = {
    "length 0, Source at a 16-byte boundary, Dest 2 bytes after it",
    "length 0, Source at a 16-byte boundary, Dest 2 bytes after it",
    "length 1, Source a constant in read-only memory, Dest at a 16-byte boundary",
    "length 1, Source a constant in read-only memory, Dest at a 16-byte boundary",
    "length 10000, Source at a 16-byte boundary, Dest 10001 bytes after it",
    "lengths 1 to 4000, Source at a 16-byte boundary, Dest 4001 bytes after it",
    "length 3, Source 5 bytes past a 16-byte boundary, Dest 11 bytes after it",
    "length 3, Source 5 bytes past a 16-byte boundary, Dest 11 bytes after it",
    "lengths 0 to 351, Source 25 bytes past a 16-byte boundary, Dest 401 bytes after it",
    "lengths 0 to 3501, Source 250 bytes past a 16-byte boundary, Dest 4001 bytes after it",
    "length 0 in a 1-byte buffer",
    "length 1 in a 2-byte buffer",
    "length 2 in a 3-byte buffer",
    "length 3 in a 4-byte buffer",
    "lengths 6 to 9, Source = Dest + 1 in heap blocks the string fills",
    nullptr,
    "length 30, Source = Dest + 1, Dest at an odd address",
};
static_assert(std::size(CaseTexts) == ValidationTests.size());

std::string FaultText(std::size_t Test, const char* What) {
    const std::string name = "Validate" + std::to_string(Test + 1);
    return CaseTexts[Test] == nullptr ? name + ": " + What
                                      : name + ": " + CaseTexts[Test] + ": " + What;
}

// Test 1 fails for one of three reasons, which the contract check tells apart too. Its case,
// run once more, says which; a routine that behaves differently the second time keeps the
// text that names all three.
std::string Validate1Cause() {
    // Uses the same bytes and alignment as Validate1, so the routine takes the same path. The
    // checks follow that test's order, and the first broken one names the cause.
    std::string cause;
    try {
        GuardProcessorFaults([&cause] {
            alignas(16) char storage[4];
            char* SrcArray = storage;
            char* DestArray = storage + 2;
            SrcArray[0] = 0;
            // Differs from the 'A' bytes in Dest, which makes an extra copied byte visible: a
            // routine copying two bytes leaves 0 and 'X' there and gets the third text.
            SrcArray[1] = 'X';
            DestArray[0] = 'A';
            DestArray[1] = 'A';
            char* R = CheckedStrCopy(DestArray, SrcArray);
            // The returned pointer is only compared, not read, so a wild one does no harm here.
            if (R != DestArray)
                cause = "empty source: Dest not returned";
            else if (DestArray[0] != 0)
                cause = "empty source: no terminator written to Dest";
            else if (DestArray[1] == SrcArray[1])
                cause = "empty source: the byte behind the terminator copied to Dest";
        });
    } catch (...) {
        // A run that ends in an exception gives no cause, and the general text is used.
        cause.clear();
    }
    return cause.empty() ? FailureTexts[0] : cause;
}

} // namespace

TSuiteVerdict ValidateWithReason() {
    for (std::size_t i = 0; i < ValidationTests.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        const std::string name = "Validate" + std::to_string(number);
        try {
            if (!ValidationTests[i]())
                return {false, number,
                        name + " failed: " + (number == 1 ? Validate1Cause() : FailureTexts[i])};
        } catch (const std::exception& e) {
            return {false, number, FaultText(i, e.what())};
        } catch (...) {
            return {false, number, FaultText(i, "unknown exception")};
        }
    }
    return {true, 0, std::string()};
}
