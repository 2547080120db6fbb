/*
 * Checks the conversions between text and floating point numbers, in both directions, under a
 * decimal separator that can be replaced. SetDecimalSeparator sets one that later conversions use,
 * and an empty string goes back to the separator of the C locale. One table drives TryStrToFloat
 * and StrToFloat together, so the two must agree on what counts as a number. The fixture drops the
 * separator after each test, because it outlasts the call that set it.
 */
#include "bench/pane/FloatText.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

class FloatText : public ::testing::Test {
protected:
    void TearDown() override { SetDecimalSeparator(""); }
};

TEST_F(FloatText, ConvertsWithTheUserSeparator) {
    struct TCase {
        const char* Separator;
        const char* Text;
        bool Converts;
        double Value;
    } cases[] = {
        {".", "142", true, 142},
        {".", "99999", true, 99999},
        {".", "123456", true, 123456},
        {".", "1.5", true, 1.5},
        {".", " 7 ", true, 7},
        {".", "-2.5e1", true, -25},
        {".", "Passed", false, 0},
        {".", "", false, 0},
        {".", "12a", false, 0},
        {".", "1,5", false, 0},
        {".", "inf", false, 0},
        {".", "0x10", false, 0},
        {",", "1,5", true, 1.5},
        {",", "1.5", false, 0},
        {"\xD9\xAB",
         "3\xD9\xAB"
         "25",
         true, 3.25}, // a separator of more than one byte
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Separator) + " [" + c.Text + "]");
        SetDecimalSeparator(c.Separator);
        // No row expects -1, so a value still at -1 after a refused text shows that the output
        // argument was not written.
        double value = -1;
        EXPECT_EQ(TryStrToFloat(c.Text, value), c.Converts);
        if (c.Converts) {
            EXPECT_EQ(value, c.Value);
            EXPECT_EQ(StrToFloat(c.Text), c.Value);
        } else {
            EXPECT_EQ(value, -1) << "left unchanged";
            EXPECT_THROW(StrToFloat(c.Text), EConvertError);
        }
    }
}

TEST_F(FloatText, ConversionFailureNamesTheText) {
    try {
        StrToFloat("Passed");
        FAIL() << "no failure";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'Passed' is not a valid floating point value");
    }
}

// Rounded half away from zero on the decimal digits, as a person rounds.
TEST_F(FloatText, FixedNotation) {
    // 0.25 and 2.25 are exact in binary, so these rows are true ties: rounding half to even would
    // give 0.2 and 2.2.
    struct TCase {
        double Value;
        int Decimals;
        const char* Text;
    } cases[] = {
        {103, 0, "103"},
        {0, 0, "0"},
        {0, 1, "0.0"},
        {99999999, 0, "99999999"},
        {300.0 / 101.5, 1, "3.0"},
        {1000.0 / 105, 1, "9.5"},
        {0.25, 1, "0.3"},
        {2.25, 1, "2.3"},
        {0.15, 1, "0.1"}, // stored just below 0.15
        {0.96, 1, "1.0"},
        {99.96, 1, "100.0"},
        {0.04, 1, "0.0"},
        {0.06, 1, "0.1"},
        {99999, 1, "99999.0"},
        {999999, 1, "999999.0"},
        {-2.25, 1, "-2.3"},
        {-0.01, 1, "0.0"},
        {123456.5, 0, "123457"},
        // Nine significant digits at most.
        {12345678.96, 1, "12345679.0"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FloatToStrFixed(c.Value, c.Decimals), c.Text) << c.Value;
}

TEST_F(FloatText, FixedNotationWritesTheUserSeparator) {
    SetDecimalSeparator(",");
    EXPECT_EQ(FloatToStrFixed(3.04, 1), "3,0");
    EXPECT_EQ(FloatToStrFixed(17, 0), "17");
}

TEST_F(FloatText, SeparatorComesFromTheLocale) {
    // The C locale has "." as its decimal point, which fixes the expected answer whatever locale
    // was set before.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(DecimalSeparator(), ".");
    SetDecimalSeparator(",");
    EXPECT_EQ(DecimalSeparator(), ",");
    SetDecimalSeparator("");
    EXPECT_EQ(DecimalSeparator(), ".");
}

} // namespace
