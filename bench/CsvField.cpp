/*
 * Turns text into one CSV field, quoting only what would otherwise break a row apart.
 */
#include "bench/CsvField.h"

std::string QuoteCsvField(const std::string& Text) {
    if (Text.find_first_of(",\"\r\n") == std::string::npos)
        return Text;
    std::string quoted = "\"";
    for (char c : Text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}
