#include "validation/ConfirmationSamples.h"

#include "validation/ContractCheck.h"
#include "validation/ValidationSuite.h"

namespace {

std::uint32_t Between(std::mt19937& Random, std::uint32_t Low, std::uint32_t High) {
    return std::uniform_int_distribution<std::uint32_t>(Low, High)(Random);
}

// One copy of the suite, its test drawn first. The offsets are those the tests' buffers have
// within a 16-byte block (their storage is 16-byte aligned).
TCopyCase SuiteCase(std::mt19937& Random) {
    switch (Between(Random, 0, 8)) {
    case 0: // tests 1 and 2: an empty source, Dest two bytes behind it
        return {0, 0, 2};
    case 1: // tests 3 and 4: "B" from a 4-byte aligned constant
        return {1, 4 * Between(Random, 0, 3), 0};
    case 2: // test 5
        return {10000, 0, 10001 % 16};
    case 3: // test 6: every length 1 .. 4000
        return {Between(Random, 1, 4000), 0, 4001 % 16};
    case 4: // tests 7 and 8: three characters in the middle of an 11-byte buffer
        return {3, 5, 0};
    case 5: // test 9: every length from offset 25 of 401-byte buffers
        return {Between(Random, 0, 376 - 25), 25 % 16, (401 + 25) % 16};
    case 6: // test 10: every length from offset 250 of 4001-byte buffers
        return {Between(Random, 0, 3751 - 250), 250 % 16, (4001 + 250) % 16};
    case 7: { // tests 11 to 14: exactly fitting buffers below a 16-byte boundary
        const std::uint32_t length = Between(Random, 0, 3);
        return {length, (16 - (length + 1)) % 16, (16 - 2 * (length + 1)) % 16};
    }
    default: { // test 16: a string ending before a no-access page, copied to a fresh page
        const std::uint32_t size = Between(Random, 1, MAXSTRSIZE);
        const std::uint32_t k = Between(Random, 1, size);
        return {size - k, (4095 - size) % 16, 0};
    }
    }
}

TCopyCase ContractCase(std::mt19937& Random) {
    if (Between(Random, 0, 1) == 0)
        return {Between(Random, 0, ContractMaxLength), Between(Random, 0, ContractMaxOffset),
                Between(Random, 0, ContractMaxOffset)};
    const std::vector<unsigned>& lengths = ContractLongLengths();
    const std::uint32_t length =
        lengths[Between(Random, 0, static_cast<std::uint32_t>(lengths.size() - 1))];
    const std::uint32_t offset = Between(Random, 0, ContractMaxOffset);
    return Between(Random, 0, 1) == 0 ? TCopyCase{length, offset, 0} : TCopyCase{length, 0, offset};
}

template <class TDraw> std::vector<TCopyCase> Sample(std::mt19937& Random, TDraw Draw) {
    std::vector<TCopyCase> cases;
    cases.reserve(ConfirmationSampleSize);
    for (unsigned i = 0; i < ConfirmationSampleSize; ++i)
        cases.push_back(Draw(Random));
    return cases;
}

} // namespace

std::vector<TCopyCase> SuiteConfirmationSample(std::mt19937& Random) {
    return Sample(Random, SuiteCase);
}

std::vector<TCopyCase> ContractConfirmationSample(std::mt19937& Random) {
    return Sample(Random, ContractCase);
}
