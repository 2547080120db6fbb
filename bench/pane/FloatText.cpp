/*
 * Converts text to doubles and doubles to fixed-notation text, both with one shared decimal
 * separator. Reading rewrites the text into a locale-free form and leaves the conversion to
 * from_chars; writing takes its digits from snprintf and does its own decimal rounding. Both
 * directions ask DecimalSeparator on each call, so a SetDecimalSeparator call takes effect from
 * the next number on.
 */
#include "bench/pane/FloatText.h"

#include <cctype>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int Precision = 9;

std::string SeparatorOverride;

bool IsDigit(char C) {
    return C >= '0' && C <= '9';
}

} // namespace

std::string DecimalSeparator() {
    if (!SeparatorOverride.empty())
        return SeparatorOverride;
    const std::lconv* conventions = std::localeconv();
    if (conventions == nullptr || conventions->decimal_point == nullptr ||
        conventions->decimal_point[0] == 0)
        return ".";
    return conventions->decimal_point;
}

void SetDecimalSeparator(const std::string& Separator) {
    SeparatorOverride = Separator;
}

bool TryStrToFloat(const std::string& Text, double& Value) {
    const std::string separator = DecimalSeparator();
    std::size_t i = 0;
    const std::size_t n = Text.size();
    while (i < n && Text[i] == ' ')
        ++i;
    // Rebuilt in the notation from_chars reads, which does not depend on any locale.
    std::string plain;
    if (i < n && (Text[i] == '+' || Text[i] == '-')) {
        if (Text[i] == '-')
            plain += '-';
        ++i;
    }
    int digits = 0;
    while (i < n && IsDigit(Text[i])) {
        plain += Text[i++];
        ++digits;
    }
    // At i == n this compares an empty rest and simply fails to match. With a comma as separator,
    // "1,5" becomes "1.5" in plain.
    if (Text.compare(i, separator.size(), separator) == 0) {
        i += separator.size();
        plain += '.';
        while (i < n && IsDigit(Text[i])) {
            plain += Text[i++];
            ++digits;
        }
    }
    // Counts both sides of the separator, so "5," and ",5" pass while a lone sign or separator
    // does not.
    if (digits == 0)
        return false;
    if (i < n && (Text[i] == 'e' || Text[i] == 'E')) {
        plain += 'e';
        ++i;
        if (i < n && (Text[i] == '+' || Text[i] == '-'))
            plain += Text[i++];
        if (i >= n || !IsDigit(Text[i]))
            return false;
        while (i < n && IsDigit(Text[i]))
            plain += Text[i++];
    }
    while (i < n && Text[i] == ' ')
        ++i;
    if (i != n)
        return false;
    double result;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), result);
    // A number beyond double's range, such as 1e999, also ends here, with Value untouched.
    if (error != std::errc() || end != plain.data() + plain.size())
        return false;
    Value = result;
    return true;
}

double StrToFloat(const std::string& Text) {
    double value;
    if (!TryStrToFloat(Text, value))
        throw EConvertError("'" + Text + "' is not a valid floating point value");
    return value;
}

std::string FloatToStrFixed(double Value, int Decimals) {
    if (!std::isfinite(Value)) {
        char text[16];
        std::snprintf(text, sizeof text, "%f", Value);
        return text;
    }
    // 17 significant digits identify the double exactly; rounding is done on them in decimal,
    // so 0.25 shown with one decimal is 0.3, as a person rounds, not 0.2.
    char scientific[40];
    std::snprintf(scientific, sizeof scientific, "%.16e", std::fabs(Value));
    std::string digits;
    for (const char* p = scientific; *p != 0 && *p != 'e'; ++p)
        if (IsDigit(*p))
            digits += *p;
    // 99.96 prints with e+01 and gives 2; 0.06 prints with e-02 and gives -1.
    int intDigits = std::atoi(std::strchr(scientific, 'e') + 1) + 1; // digits before the point
    if (Value == 0)
        intDigits = 1;

    int keep = intDigits + Decimals;
    if (keep > Precision)
        keep = Precision;
    std::string kept;
    // With one decimal, 0.06 has keep 0: its first digit 6 rounds up into an empty kept, which
    // becomes "1" and moves intDigits to 0, giving 0.1. For 0.006 keep is -1, too small to round
    // up, so kept stays empty and the result is 0.0.
    if (keep >= 0) {
        kept = digits.substr(0, keep);
        if (digits[keep] >= '5') {
            int k = keep - 1;
            while (k >= 0 && kept[k] == '9')
                kept[k--] = '0';
            if (k >= 0) {
                ++kept[k];
            } else {
                // The carry ran off the front: 99.96 with one decimal turns 999 into 1000, and one
                // more integer digit makes it 100.0.
                kept.insert(kept.begin(), '1');
                ++intDigits;
            }
        }
    }
    // kept holds the leading digits of the rounded number; every later position is 0.
    const auto digitAt = [&](int Position) {
        return Position >= 0 && Position < static_cast<int>(kept.size()) ? kept[Position] : '0';
    };
    std::string text;
    if (intDigits <= 0) {
        text = "0";
    } else {
        for (int p = 0; p < intDigits; ++p)
            text += digitAt(p);
    }
    if (Decimals > 0) {
        text += DecimalSeparator();
        for (int d = 0; d < Decimals; ++d)
            text += digitAt(intDigits + d);
    }
    // Judged on the rounded digits, so -0.04 with one decimal shows 0.0 without a sign.
    if (Value < 0 && kept.find_first_not_of('0') != std::string::npos)
        text.insert(text.begin(), '-');
    return text;
}
