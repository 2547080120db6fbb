// Numbers as the report analysis reads and shows them, with the user's decimal separator.
#pragma once

#include <stdexcept>
#include <string>

// The user's decimal separator: the locale's decimal point (the program calls
// setlocale(LC_ALL, "") at start-up), unless SetDecimalSeparator has fixed another.
std::string DecimalSeparator();
// An empty text goes back to the locale's.
void SetDecimalSeparator(const std::string& Separator);

// The failure of a text that is not a number.
class EConvertError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Accepts blanks around an optionally signed decimal number with the user's separator and an
// optional exponent ("12", "-1,5", "2e3" where the separator is a comma).
bool TryStrToFloat(const std::string& Text, double& Value);
// Raises EConvertError "'Text' is not a valid floating point value".
double StrToFloat(const std::string& Text);

// Fixed notation with Decimals decimals, rounded half away from zero to at most 9 significant
// digits.
std::string FloatToStrFixed(double Value, int Decimals);
