// The one CSV field writer: RFC 4180 quoting, section 2 rules 5 to 7.
#include "bench/CsvField.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Text goes into the writer and Field is the exact output expected, enclosing quotes included.
// Name becomes the suffix of the test's name, so it must be unique and hold only letters, digits
// and underscores.
struct TFieldCase {
    const char* Name;
    std::string Text, Field;
};

class CsvFieldTest : public testing::TestWithParam<TFieldCase> {};

TEST_P(CsvFieldTest, QuotesExactlyWhatRfc4180Requires) {
    EXPECT_EQ(QuoteCsvField(GetParam().Text), GetParam().Field);
}

// Quoting puts a pair around the field and doubles each quote inside: the one character of
// OnlyAQuote becomes four, and the four of EveryOne become seven.
INSTANTIATE_TEST_SUITE_P(
    Cases, CsvFieldTest,
    testing::Values(TFieldCase{"Plain", "StrCopy_RVM_IA32_1_a", "StrCopy_RVM_IA32_1_a"},
                    TFieldCase{"Empty", "", ""},
                    // Spaces and tabs are part of a field and need no quotes.
                    TFieldCase{"SpacesAndTab", " in place\t", " in place\t"},
                    TFieldCase{"Comma", "a,b", "\"a,b\""},
                    TFieldCase{"Quote", "say \"hi\"", "\"say \"\"hi\"\"\""},
                    TFieldCase{"OnlyAQuote", "\"", "\"\"\"\""},
                    TFieldCase{"LineFeed", "a\nb", "\"a\nb\""},
                    TFieldCase{"CarriageReturn", "a\rb", "\"a\rb\""},
                    TFieldCase{"LineEnd", "a\r\n", "\"a\r\n\""},
                    TFieldCase{"EveryOne", ",\"\r\n", "\",\"\"\r\n\""}),
    [](const testing::TestParamInfo<TFieldCase>& Info) { return std::string(Info.param.Name); });

} // namespace
