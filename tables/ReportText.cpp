/*
 * Brings input bytes into UTF-8 and then encodes that text for markup, Markdown and CSV output.
 * Decoding and the validity test both step through the bytes with the same sequence check, so they
 * agree on what counts as UTF-8. The encoders go byte by byte instead, which works because the
 * characters they replace are ASCII and the bytes of a longer UTF-8 sequence are 0x80 or above.
 * The functions keep no state, so decoding has to come before encoding only for the sake of the
 * text.
 */
#include "tables/ReportText.h"

#include "bench/CsvField.h"

namespace report {

namespace {

const char* const ReplacementCharacter = "\xEF\xBF\xBD"; // U+FFFD

// The length of the valid UTF-8 sequence at Bytes[i], or 0 when there is none (overlong forms,
// surrogates and values above U+10FFFF are not valid).
std::size_t Utf8Length(const std::string& Bytes, std::size_t i) {
    // Unsigned, because a plain char may be signed and 0xE2 would then compare as a negative
    // number.
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(Bytes[k]); };
    const unsigned char c = at(i);
    if (c < 0x80)
        return 1;
    std::size_t n;
    // The range of the second byte only; later bytes may be 0x80 to 0xBF. Narrowing it rejects
    // what the first byte alone cannot: ED A0 80 would be the surrogate U+D800, so after ED the
    // second byte ends at 9F.
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0)
            low = 0xA0;
        if (c == 0xED)
            high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0)
            low = 0x90;
        if (c == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // Has to come before the reads below: a sequence cut off at the end of the text gives 0
    // instead of an access past it.
    if (i + n > Bytes.size())
        return 0;
    if (at(i + 1) < low || at(i + 1) > high)
        return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (at(i + k) < 0x80 || at(i + k) > 0xBF)
            return 0;
    return n;
}

bool IsControl(unsigned char C) {
    return C < 0x20 || C == 0x7F;
}

} // namespace

bool IsValidUtf8(const std::string& Bytes) {
    for (std::size_t i = 0; i < Bytes.size();) {
        const std::size_t n = Utf8Length(Bytes, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

std::string DecodeInputText(const std::string& Bytes) {
    std::string out;
    out.reserve(Bytes.size());
    for (std::size_t i = 0; i < Bytes.size();) {
        const std::size_t n = Utf8Length(Bytes, i);
        if (n > 0) {
            out.append(Bytes, i, n);
            i += n;
            continue;
        }
        // Utf8Length accepts every byte below 0x80, so c is at least 0x80 here and needs two
        // bytes: E9 becomes C3 A9. Only this byte is consumed; the next one may start a valid
        // sequence.
        const unsigned char c = static_cast<unsigned char>(Bytes[i++]);
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

std::string WithoutControlCharacters(const std::string& Text, bool KeepTab) {
    std::string out;
    out.reserve(Text.size());
    for (char c : Text) {
        if (IsControl(static_cast<unsigned char>(c)) && !(KeepTab && c == '\t'))
            out += ReplacementCharacter;
        else
            out += c;
    }
    return out;
}

std::string MarkupText(const std::string& Text) {
    std::string out;
    out.reserve(Text.size());
    for (char c : Text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            if (IsControl(static_cast<unsigned char>(c)))
                out += ReplacementCharacter;
            else
                out += c;
        }
    }
    return out;
}

std::string MarkdownText(const std::string& Text) {
    std::string out;
    out.reserve(Text.size());
    for (char c : Text) {
        if (IsControl(static_cast<unsigned char>(c))) {
            out += ReplacementCharacter;
            continue;
        }
        switch (c) {
        case '|':
        // The backslash is escaped too, otherwise one from the input would join with the one added
        // before a following | and leave that | active.
        case '\\':
        case '*':
        case '`':
        case '[':
        case ']':
            out += '\\';
            out += c;
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string CsvNumber(const std::string& Number) {
    return Number;
}

std::string CsvText(const std::string& Text) {
    std::string field = Text;
    // Tested before the replacement below, on the text's own first character: =1+1 becomes '=1+1.
    // Text such as -5 gets the apostrophe as well.
    if (!field.empty() && (field[0] == '=' || field[0] == '+' || field[0] == '-' ||
                           field[0] == '@' || field[0] == '\t' || field[0] == '\r'))
        field.insert(0, 1, '\'');
    // NUL and the other control characters but tab, CR and LF (which quoting keeps) are replaced.
    std::string clean;
    for (char c : field) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (IsControl(u) && c != '\t' && c != '\r' && c != '\n')
            clean += ReplacementCharacter;
        else
            clean += c;
    }
    return QuoteCsvField(clean);
}

} // namespace report
