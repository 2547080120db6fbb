#include "SuiteVerdict.h"

#include "ValidationSuite.h"

#include <exception>

namespace {

struct TSuiteTest {
    bool (*Run)();
    const char* Checks; // what a false result says about the routine
};

const TSuiteTest SuiteTests[] = {
    {Validate1, "empty source: Dest not returned, no terminator, or the byte behind it copied"},
    {Validate2, "empty source: Dest not returned or no terminator written"},
    {Validate3, "the returned pointer does not point at the copy"},
    {Validate4, "the copy of a one-character string did not arrive in Dest"},
    {Validate5, "a string of 10000 characters copied wrongly or Dest not returned"},
    {Validate6, "a string of some length from 1 to 4000 copied wrongly"},
    {Validate7,
     "a short string in a buffer: wrong copy, or bytes in front of or behind it written"},
    {Validate8,
     "a short string in a buffer: wrong copy, or bytes in front of or behind it written"},
    {Validate9, "lengths 0 to 351 at offset 25: wrong copy, or bytes outside it written"},
    {Validate10, "lengths 0 to 3501 at offset 250: wrong copy, or bytes outside it written"},
    {Validate11, "an empty string in a 1-byte buffer: wrong copy, wrong result or a fault"},
    {Validate12, "a 1-character string in a 2-byte buffer: wrong copy, wrong result or a fault"},
    {Validate13, "a 2-character string in a 3-byte buffer: wrong copy, wrong result or a fault"},
    {Validate14, "a 3-character string in a 4-byte buffer: wrong copy, wrong result or a fault"},
    {Validate15, "Source = Dest + 1 in heap blocks the string fills: wrong copy"},
    {Validate16, "strings next to a no-access page"},
    {Validate17, "Source = Dest + 1 at an odd address: wrong copy or wrong result"},
};
static_assert(sizeof SuiteTests / sizeof SuiteTests[0] == 17);

} // namespace

TSuiteVerdict ValidateWithReason() {
    int number = 0;
    for (const TSuiteTest& test : SuiteTests) {
        ++number;
        const std::string name = "Validate" + std::to_string(number);
        try {
            if (!test.Run())
                return {false, number, name + " failed: " + test.Checks};
        } catch (const std::exception& e) {
            return {false, number, name + ": " + e.what()};
        } catch (...) {
            return {false, number, name + ": unknown exception"};
        }
    }
    return {true, 0, std::string()};
}
