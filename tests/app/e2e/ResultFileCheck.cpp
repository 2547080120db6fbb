// Checks a result file written by an unattended run that started fresh (-C):
//
//   ResultFileCheck validation|benchmark FILE PROGRAM [NAME=Passed|NAME=Failed ...]
//   ResultFileCheck names      (prints the validation, benchmark and results file names)
//
// The file must hold exactly one block, every line ended by CR LF: the run header naming
// PROGRAM, the version 3.8.0 and the delivered settings "R- Q- O+", the machine header, one line
// per catalogue entry and per own routine NAME given, and one empty line. Validation: each entry
// in catalogue order, its alignment digit, "Passed", then each own routine in the order given
// with a hexadecimal digit and its verdict. Benchmark: each entry once, six fields, Bench = Sub1 +
// Sub2 + Sub3, sorted ascending by Bench; an own routine given as Failed has the failed line
// (name, digit, "Failed" and three times 99999) in its place by that total. The names, their
// order and the alignment digits come from the fixed catalogue table; the checker links the same
// core as PROGRAM only to tell the plain build from the guarded one (the reference routine's
// digit) and to name the files.
#include "sysinfo/SystemInfoUnit.h"
#include "sysinfo/TarnwickCPUID.h"
#include "tests/support/FixedCatalogue.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

int Failures = 0;

void Fail(const std::string& What) {
    std::fprintf(stderr, "FAIL: %s\n", What.c_str());
    ++Failures;
}

std::vector<std::string> Split(const std::string& Line, char Separator) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(Line);
    while (std::getline(in, field, Separator))
        fields.push_back(field);
    if (!Line.empty() && Line.back() == Separator)
        fields.push_back("");
    return fields;
}

bool Unsigned(const std::string& Text, std::uint64_t& Value) {
    if (Text.empty() || Text.size() > 10 || (Text.size() > 1 && Text[0] == '0'))
        return false;
    Value = 0;
    for (char c : Text) {
        if (c < '0' || c > '9')
            return false;
        Value = Value * 10 + static_cast<unsigned>(c - '0');
    }
    return Value <= 0xFFFFFFFFu;
}

std::vector<std::string> CrLfLines(const std::string& Bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < Bytes.size()) {
        const std::size_t lf = Bytes.find('\n', start);
        if (lf == std::string::npos || lf == start || Bytes[lf - 1] != '\r') {
            Fail("line " + std::to_string(lines.size() + 1) + " is not ended by CR LF");
            return lines;
        }
        lines.push_back(Bytes.substr(start, lf - 1 - start));
        start = lf + 1;
    }
    return lines;
}

void CheckHeaders(const std::vector<std::string>& Lines, const std::string& Kind,
                  const std::string& Program) {
    const std::regex run("^\\[[^ \\]]+ [^\\]]+\\] Running \"" + Program + "\" " + Kind +
                         " version 3\\.8\\.0 with compiler settings: \"R- Q- O\\+\"\\.$");
    const std::regex machine("^OS: \".*\"\\. CPU :\".+ / .+\"\\.$");
    if (!std::regex_match(Lines[0], run))
        Fail("run header: " + Lines[0]);
    if (!std::regex_match(Lines[1], machine))
        Fail("machine header: " + Lines[1]);
}

char ExpectedDigit(const TFixedEntry& Entry) {
    return "0123456789ABCDEF"[FixedEntryOffset(Entry, MERIDIAN_GUARDED_BUILD != 0)];
}

// The alignment digit of every entry by name, from the fixed table for the build checked.
std::map<std::string, char> AlignmentDigits() {
    std::map<std::string, char> digits;
    for (const TFixedEntry& entry : FixedEntries())
        digits[entry.Name] = ExpectedDigit(entry);
    return digits;
}

// An own routine the file must hold, and its verdict ("Passed" or "Failed").
struct TOwnEntry {
    std::string Name, Verdict;
};

bool HexDigit(const std::string& Field) {
    return Field.size() == 1 && std::string("0123456789ABCDEF").find(Field[0]) != std::string::npos;
}

void CheckValidation(const std::vector<std::string>& Entries, const std::vector<TOwnEntry>& Own) {
    for (std::size_t k = 0; k < Own.size(); ++k) {
        const std::size_t at = FixedEntries().size() + k;
        if (at >= Entries.size())
            break;
        const std::vector<std::string> fields = Split(Entries[at], '\t');
        if (fields.size() != 3 || fields[0] != Own[k].Name || !HexDigit(fields[1]) ||
            fields[2] != Own[k].Verdict)
            Fail("line for own routine " + Own[k].Name + ": \"" + Entries[at] + "\", expected " +
                 Own[k].Verdict);
    }
    int passed = 0;
    for (std::size_t k = 0; k < Entries.size() && k < FixedEntries().size(); ++k) {
        const TFixedEntry& entry = FixedEntries()[k];
        const std::string expected =
            std::string(entry.Name) + '\t' + ExpectedDigit(entry) + "\tPassed";
        if (Entries[k] == expected)
            ++passed;
        else
            Fail("line for entry " + std::to_string(entry.Index) + ": \"" + Entries[k] +
                 "\", expected \"" + expected + "\"");
    }
    std::printf("validation: %d of %d entries Passed\n", passed, FixedEntryCount);
}

void CheckBenchmark(const std::vector<std::string>& Entries, const std::vector<TOwnEntry>& Own) {
    const std::map<std::string, char> digits = AlignmentDigits();
    std::map<std::string, std::string> own;
    for (const TOwnEntry& e : Own)
        own[e.Name] = e.Verdict;
    std::map<std::string, int> seen;
    std::uint64_t previous = 0;
    int good = 0;
    for (const std::string& line : Entries) {
        const std::vector<std::string> fields = Split(line, '\t');
        if (fields.size() != 6) {
            Fail("not six fields: " + line);
            continue;
        }
        if (const auto o = own.find(fields[0]); o != own.end()) {
            if (++seen[fields[0]] == 2)
                Fail("entry measured twice: " + fields[0]);
            if (!HexDigit(fields[1]))
                Fail("no alignment digit: " + line);
            if (o->second == "Failed") {
                if (fields[2] != "Failed" || fields[3] != "99999" || fields[4] != "99999" ||
                    fields[5] != "99999")
                    Fail("not the failed line: " + line);
                if (previous > 99999)
                    Fail("not sorted ascending by Bench: " + line);
                previous = 99999;
                continue;
            }
        }
        std::uint64_t sub1, sub2, sub3, bench;
        if (!Unsigned(fields[2], sub1) || !Unsigned(fields[3], sub2) ||
            !Unsigned(fields[4], sub3) || !Unsigned(fields[5], bench)) {
            Fail("a score is no unsigned number: " + line);
            continue;
        }
        if (((sub1 + sub2 + sub3) & 0xFFFFFFFFu) != bench)
            Fail("Bench is not Sub1 + Sub2 + Sub3: " + line);
        if (bench < previous)
            Fail("not sorted ascending by Bench: " + line);
        previous = bench;
        const auto digit = digits.find(fields[0]);
        if (own.count(fields[0]) != 0)
            ; // its digit was checked above
        else if (digit == digits.end())
            Fail("no catalogue entry of that name: " + line);
        else if (fields[1] != std::string(1, digit->second))
            Fail("alignment digit should be " + std::string(1, digit->second) + ": " + line);
        if (++seen[fields[0]] == 2)
            Fail("entry measured twice: " + fields[0]);
        ++good;
    }
    for (const TOwnEntry& e : Own)
        if (seen.count(e.Name) == 0)
            Fail("no line for own routine " + e.Name);
    std::printf("benchmark: %d lines measured for %d entries and %d own routines\n", good,
                FixedEntryCount, static_cast<int>(Own.size()));
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "names") {
        // The names every Meridian program on this machine uses, for the same version.
        for (const char* kind : {"Validation", "Benchmark", "Results"})
            std::printf("StrCopy_%s_%s_%s.txt\n", GetFormattedVersion().c_str(), kind,
                        CpuString().c_str());
        return 0;
    }
    std::vector<TOwnEntry> own;
    bool usage = argc >= 4;
    for (int i = 4; i < argc; ++i) {
        const std::string given = argv[i];
        const std::size_t equals = given.rfind('=');
        const std::string verdict = equals == std::string::npos ? "" : given.substr(equals + 1);
        usage &= equals != 0 && (verdict == "Passed" || verdict == "Failed");
        own.push_back({given.substr(0, std::min(equals, given.size())), verdict});
    }
    if (!usage || (std::string(argv[1]) != "validation" && std::string(argv[1]) != "benchmark")) {
        std::fprintf(stderr,
                     "usage: %s validation|benchmark FILE PROGRAM [NAME=Passed|NAME=Failed ...]\n",
                     argv[0]);
        return 2;
    }
    const std::string kind = argv[1];
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "FAIL: cannot read %s\n", argv[2]);
        return 1;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<std::string> lines = CrLfLines(bytes);
    const std::size_t expected = FixedEntryCount + own.size() + 3;
    if (lines.size() != expected) {
        Fail(std::to_string(lines.size()) + " lines; one block for " +
             std::to_string(FixedEntryCount + own.size()) + " entries has " +
             std::to_string(expected));
    }
    if (lines.size() >= 3) {
        CheckHeaders(lines, kind, argv[3]);
        if (!lines.back().empty())
            Fail("the block does not end with an empty line");
        const std::vector<std::string> entries(lines.begin() + 2, lines.end() - 1);
        if (kind == "validation")
            CheckValidation(entries, own);
        else
            CheckBenchmark(entries, own);
    }
    std::printf("%s\n", Failures == 0 ? "result file OK" : "result file has faults");
    return Failures == 0 ? 0 : 1;
}
