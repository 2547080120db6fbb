// The inputs of the report: result files and the command-line program's JSON, each turned into
// the results of one machine (one run) per block.
#pragma once

#include "ResultFileReader.h"

#include <string>
#include <vector>

struct TMachineResults {
    std::string FileName;
    int Line = 0; // the block's first line in a result file; 0 for JSON
    TResultKind Kind = rkBenchmark;
    std::string CpuTag;
    std::string CPU;
    std::string CPUDetails;
    std::string OS;
    std::string When;
    std::vector<TBenchmarkLine> Benchmarks;   // as read, in the pane's order
    std::vector<TValidationLine> Validations; // as read
};

// Reads FileName: JSON when its first character other than white space is "{", else a result
// file. By default only the last complete block of a result file is taken; with AllBlocks every
// complete block, each as a run of its own. Whatever cannot be read is named in Warnings and left
// out.
std::vector<TMachineResults> ReadReportInput(const std::string& FileName, bool AllBlocks,
                                             std::vector<TReadWarning>& Warnings);

// The same for JSON text already read (FileName names it in warnings).
std::vector<TMachineResults> ReadCommandLineJson(const std::string& FileName,
                                                 const std::string& Text,
                                                 std::vector<TReadWarning>& Warnings);
