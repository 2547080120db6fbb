// Result files: the blocks of the window's validation and benchmark files, line by line, and
// the choice between a result file and JSON.
#include "tables/ReportInputParts.h"

#include "results/TextLines.h"
#include "sysinfo/TarnwickCPUID.h"
#include "tables/ReportText.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <unordered_map>

namespace report {

using namespace input;

// The "_" demanded after the name keeps "AMD_64" from matching a tag that starts with "AMD_64X2".
// Should several names match, the longest is kept.
std::string CodeTargetOfTag(const std::string& CpuTag) {
    std::string best;
    for (const char* target : TarnwickTargetStr) {
        const std::string name = target;
        if ((CpuTag == name || CpuTag.rfind(name + "_", 0) == 0) && name.size() > best.size())
            best = name;
    }
    return best;
}

// Cuts the file at its run headers: each header closes the block gathered so far and opens the
// next, and the end of the file closes the last one. finishBlock turns a closed block into runs
// and warnings.
std::vector<TMachineResults> ReadResultText(const std::string& FileName, const std::string& Bytes,
                                            bool AllBlocks, std::vector<TReadWarning>& Warnings) {
    std::vector<TMachineResults> runs;
    TLeftOut leftOut(FileName, "lines");
    const std::string tag = CpuTagOfFileName(FileName);
    const std::string target = CodeTargetOfTag(tag);
    bool anyHeader = false, textBefore = false;
    int lineNumber = 0, blockStart = 0;
    std::vector<std::string> block; // the current block's lines, from its run header on

    // Reads the block held in `block` through the core's reader; its line numbers are shifted
    // to the file's.
    const auto finishBlock = [&] {
        // The first header finds no block to close.
        if (block.empty())
            return;
        std::vector<TReadWarning> found;
        const TResultFile file = ReadResultLines(FileName, block, found);
        block.clear();
        for (TReadWarning& warning : found) {
            warning.Line += warning.Line > 0 ? blockStart - 1 : 0;
            const std::string suffix = ", line left out";
            // Warnings about a left-out line are pooled in leftOut, which gives one warning for
            // the whole file; others are passed on as they are.
            if (EndsWith(warning.Text, suffix))
                leftOut.Add(warning.Line,
                            warning.Text.substr(0, warning.Text.size() - suffix.size()));
            else
                Warnings.push_back(std::move(warning));
        }
        for (const TResultBlock& b : file.Blocks) {
            TMachineResults machine;
            machine.FileName = FileName;
            machine.Line = b.FirstLine + blockStart - 1;
            machine.Kind = b.Run.Kind;
            machine.CpuTag = tag;
            machine.CodeTarget = target;
            machine.CPU = b.Machine.CPU;
            machine.CPUDetails = b.Machine.CPUDetails;
            machine.OS = b.Machine.OS;
            machine.When = b.Run.When;
            // A pane may hold lines of the other kind from earlier runs; the block's kind counts.
            if (machine.Kind == rkBenchmark)
                machine.Benchmarks = b.Benchmarks;
            else
                machine.Validations = b.Validations;
            // Looks only at the lists of the block's own kind, as just one of them was copied
            // above.
            if (machine.Benchmarks.empty() && machine.Validations.empty()) {
                Warnings.push_back({FileName, machine.Line,
                                    std::string("a block without ") +
                                        (machine.Kind == rkBenchmark ? "benchmark" : "validation") +
                                        " lines, left out"});
                continue;
            }
            // Earlier runs are dropped only here, after the check for an empty block, so a last
            // block without usable lines does not displace a good one before it.
            if (!AllBlocks)
                runs.clear();
            runs.push_back(std::move(machine));
        }
    };

    // The lines as the core reads result files (SplitFileLines: CR LF or LF).
    for (const std::string& raw : SplitFileLines(Bytes)) {
        ++lineNumber;
        std::string line = DecodeInputText(raw);
        if (ParseRunHeader(line)) {
            finishBlock();
            anyHeader = true;
            blockStart = lineNumber;
        }
        if (!anyHeader) {
            if (!line.empty() && !textBefore) {
                textBefore = true;
                Warnings.push_back({FileName, lineNumber, "text before the first block, left out"});
            }
            continue;
        }
        block.push_back(std::move(line));
    }
    // No header follows the last block, so it must be finished here, and before the flush, or its
    // left-out lines would be missing from the count.
    finishBlock();
    leftOut.Flush(Warnings);
    // Without a header no block was read and leftOut added nothing, so the last warning in the
    // list is still the one about text before the first block.
    if (!anyHeader) {
        // Text before a first block that never comes is no separate finding.
        if (textBefore)
            Warnings.pop_back();
        Warnings.push_back({FileName, 0, "not a Meridian result file (no run header line)"});
    }
    return runs;
}

std::vector<TMachineResults> ReadReportInput(const std::string& FileName, bool AllBlocks,
                                             std::vector<TReadWarning>& Warnings, bool& Failed) {
    // Remembers how many warnings the caller already had. When reading throws, the list is cut
    // back to that length, so earlier files keep theirs and this file's partial findings give way
    // to one warning.
    const std::size_t warningsBefore = Warnings.size();
    std::vector<TMachineResults> runs;
    try {
        std::ifstream in(FileName, std::ios::binary);
        if (!in) {
            Warnings.push_back(
                {FileName, 0, std::string("cannot be read: ") + std::strerror(errno)});
            Failed = true;
            return {};
        }
        // The file is read into memory whole, so running out of memory can happen here as well as
        // in the readers; both cases end in the bad_alloc handler. That handler stands first
        // because bad_alloc is itself a std::exception.
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad())
            throw std::ios_base::failure(std::strerror(errno));
        // JSON when the first character other than white space is "{".
        const std::size_t first = bytes.find_first_not_of(" \t\r\n");
        // An empty file, or one of white space alone, has no first character and goes to the
        // result file reader, which reports the missing run header.
        if (first != std::string::npos && bytes[first] == '{') {
            bytes.erase(0, first);
            runs = ReadCommandLineJson(FileName, bytes, Warnings);
        } else {
            runs = ReadResultText(FileName, bytes, AllBlocks, Warnings);
        }
    } catch (const std::bad_alloc&) {
        Warnings.resize(warningsBefore);
        Warnings.push_back({FileName, 0, "too large for the memory left, file left out"});
        Failed = true;
        return {};
    } catch (const std::exception& error) {
        Warnings.resize(warningsBefore);
        Warnings.push_back({FileName, 0, std::string("cannot be read: ") + error.what()});
        Failed = true;
        return {};
    }
    // Failed is only ever set here, never cleared, so the caller must start it at false and can
    // pass the same flag for several files. Warnings alone do not set it as long as one run was
    // read.
    if (runs.empty())
        Failed = true;
    return runs;
}

} // namespace report
