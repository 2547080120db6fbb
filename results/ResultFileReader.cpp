/*
 * Rebuilds the blocks of a result file from its lines and collects a warning for what it leaves
 * out. ReadResultFile loads the bytes and hands the split lines to ReadResultLines, which first
 * finds every run header and then checks and reads the stretch between one header and the next. A
 * block with a bad frame is dropped whole, while a damaged report line costs only itself. Indexes
 * into Lines count from 0, line numbers in warnings and results from 1.
 */
#include "results/ResultFileReader.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

std::string WarningText(const TReadWarning& Warning) {
    std::string text = Warning.FileName;
    if (Warning.Line > 0)
        text.append(":").append(std::to_string(Warning.Line));
    return text.append(": ").append(Warning.Text);
}

TResultFile ReadResultLines(const std::string& FileName, const std::vector<std::string>& Lines,
                            std::vector<TReadWarning>& Warnings) {
    TResultFile file;
    file.FileName = FileName;
    file.CpuTag = CpuTagOfFileName(FileName);
    auto warn = [&](int Line, std::string Text) {
        Warnings.push_back({FileName, Line, std::move(Text)});
    };

    // Block starts are the run headers; a block reaches to the next one or to the end.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < Lines.size(); ++i)
        if (ParseRunHeader(Lines[i]))
            starts.push_back(i);
    // A file without any lines ends here too, so starts.front() below has an element.
    if (starts.empty()) {
        warn(0, "not a Meridian result file (no run header line)");
        return file;
    }
    // Only the first line with text is reported, however many stand before the first header.
    for (std::size_t i = 0; i < starts.front(); ++i)
        if (!Lines[i].empty()) {
            warn(static_cast<int>(i + 1), "text before the first block, left out");
            break;
        }

    for (std::size_t b = 0; b < starts.size(); ++b) {
        const std::size_t first = starts[b];
        const std::size_t end = b + 1 < starts.size() ? starts[b + 1] : Lines.size();
        const int headerLine = static_cast<int>(first + 1);
        TResultBlock block;
        block.FirstLine = headerLine;
        block.Run = *ParseRunHeader(Lines[first]);
        // The bound keeps a run header on the last line from reading past Lines, and keeps the
        // next block's header from being tried as this one's machine header.
        const auto machine = first + 1 < end ? ParseMachineHeader(Lines[first + 1]) : std::nullopt;
        if (!machine) {
            warn(headerLine + 1, "truncated block: the machine header line is missing, block "
                                 "left out");
            continue;
        }
        block.Machine = *machine;
        // A whole block ends with one empty line; a block without it was cut short.
        if (end == first + 2 || !Lines[end - 1].empty()) {
            warn(static_cast<int>(end),
                 "truncated block: it does not end with an empty line, block left out");
            continue;
        }
        // Stops before the closing empty line; a block of two headers and that line has no passes
        // and is kept with no results.
        for (std::size_t i = first + 2; i + 1 < end; ++i) {
            TReportLineReading reading = ReadReportLine(Lines[i]);
            const int lineNumber = static_cast<int>(i + 1);
            switch (reading.Kind) {
            case TReportLineReading::rlBenchmark:
                reading.Benchmark.LineNumber = lineNumber;
                block.Benchmarks.push_back(std::move(reading.Benchmark));
                break;
            case TReportLineReading::rlValidation:
                reading.Validation.LineNumber = lineNumber;
                block.Validations.push_back(std::move(reading.Validation));
                break;
            case TReportLineReading::rlPaneText:
                break;
            case TReportLineReading::rlDamaged:
                warn(lineNumber, reading.Problem + ", line left out");
                break;
            }
        }
        file.Blocks.push_back(std::move(block));
    }
    return file;
}

TResultFile ReadResultFile(const std::string& FileName, std::vector<TReadWarning>& Warnings) {
    std::ifstream in(FileName, std::ios::binary);
    if (!in) {
        // The result still carries the name and CPU tag, as for a file that was read but held no
        // blocks.
        Warnings.push_back({FileName, 0, std::string("cannot be read: ") + std::strerror(errno)});
        TResultFile file;
        file.FileName = FileName;
        file.CpuTag = CpuTagOfFileName(FileName);
        return file;
    }
    // The parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ReadResultLines(FileName, SplitFileLines(bytes), Warnings);
}
