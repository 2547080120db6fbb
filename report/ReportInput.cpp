#include "ReportInput.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

namespace {

using json = nlohmann::json;

// The first of Keys that Object holds as a string, else "".
std::string TextOf(const json& Object, std::initializer_list<const char*> Keys) {
    for (const char* key : Keys) {
        const auto found = Object.find(key);
        if (found != Object.end() && found->is_string())
            return found->get<std::string>();
    }
    return "";
}

char AlignmentOf(const json& Row) {
    const auto found = Row.find("alignment");
    if (found == Row.end())
        return '?';
    if (found->is_string() && found->get<std::string>().size() == 1)
        return found->get<std::string>()[0];
    if (found->is_number_unsigned() && found->get<unsigned>() < 16)
        return "0123456789ABCDEF"[found->get<unsigned>()];
    return '?';
}

TMachineResults FromContext(const std::string& FileName, const json& Document) {
    TMachineResults machine;
    machine.FileName = FileName;
    const json context = Document.value("context", json::object());
    machine.CpuTag = TextOf(context, {"cpu_tag", "meridian_cpu_tag"});
    machine.CPU = TextOf(context, {"cpu_text", "meridian_cpu", "meridian_cpu_text", "cpu"});
    machine.CPUDetails = TextOf(context, {"cpu_details", "meridian_cpu_details"});
    machine.OS = TextOf(context, {"os_text", "meridian_os", "os"});
    machine.When = TextOf(context, {"date"});
    if (machine.CpuTag.empty())
        machine.CpuTag = CpuTagOfFileName(FileName);
    return machine;
}

// Google Benchmark's rows "<entry>/Sub1" ... "/Sub3", each with Meridian's "score".
bool ReadBenchmarkRows(const json& Rows, TMachineResults& Machine, const std::string& FileName,
                       std::vector<TReadWarning>& Warnings) {
    struct TScores {
        char Alignment = '?';
        bool Has[3] = {false, false, false};
        std::uint32_t Score[3] = {0, 0, 0};
    };
    std::vector<std::string> order;
    std::map<std::string, TScores> entries;
    for (std::size_t i = 0; i < Rows.size(); ++i) {
        const json& row = Rows[i];
        const std::string name = row.is_object() ? TextOf(row, {"name"}) : "";
        const std::size_t slash = name.rfind("/Sub");
        const auto score = row.is_object() ? row.find("score") : row.end();
        const bool numeric = score != row.end() && score->is_number_unsigned();
        if (slash == std::string::npos || slash == 0 || name.size() != slash + 5 ||
            name[slash + 4] < '1' || name[slash + 4] > '3' || !numeric ||
            score->get<std::uint64_t>() > 0xFFFFFFFFu) {
            Warnings.push_back({FileName, 0,
                                "benchmarks[" + std::to_string(i) +
                                    "] is not a sub-benchmark row with a numeric score, left out"});
            continue;
        }
        const std::string entry = name.substr(0, slash);
        if (!entries.count(entry))
            order.push_back(entry);
        TScores& scores = entries[entry];
        const int sub = name[slash + 4] - '1';
        scores.Alignment = AlignmentOf(row);
        scores.Has[sub] = true;
        scores.Score[sub] = static_cast<std::uint32_t>(score->get<std::uint64_t>());
    }
    for (const std::string& entry : order) {
        const TScores& s = entries[entry];
        if (!(s.Has[0] && s.Has[1] && s.Has[2])) {
            Warnings.push_back({FileName, 0, entry + " lacks one of Sub1, Sub2, Sub3, left out"});
            continue;
        }
        TBenchmarkLine line;
        line.Name = entry;
        line.Alignment = s.Alignment;
        line.Sub1 = s.Score[0];
        line.Sub2 = s.Score[1];
        line.Sub3 = s.Score[2];
        line.Bench = line.Sub1 + line.Sub2 + line.Sub3;
        Machine.Benchmarks.push_back(line);
    }
    return !Machine.Benchmarks.empty();
}

// One object per entry with its name and "verdict" ("Passed"/"Failed", or "OK" for a contract).
void ReadVerdicts(const json& Entries, TMachineResults& Machine, const std::string& FileName,
                  std::vector<TReadWarning>& Warnings) {
    for (std::size_t i = 0; i < Entries.size(); ++i) {
        const json& entry = Entries[i];
        const std::string name = entry.is_object() ? TextOf(entry, {"name"}) : "";
        const std::string verdict = entry.is_object() ? TextOf(entry, {"verdict"}) : "";
        if (name.empty() || (verdict != "Passed" && verdict != "Failed" && verdict != "OK")) {
            Warnings.push_back({FileName, 0,
                                "entry " + std::to_string(i) +
                                    " has no name or no verdict Passed/Failed, left out"});
            continue;
        }
        TValidationLine line;
        line.Name = name;
        line.Alignment = AlignmentOf(entry);
        line.Passed = verdict != "Failed";
        line.Message = TextOf(entry, {"message"});
        Machine.Validations.push_back(line);
    }
}

std::string ReadAll(const std::string& FileName, bool& Ok) {
    std::ifstream in(FileName, std::ios::binary);
    Ok = static_cast<bool>(in);
    if (!Ok)
        return "";
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Ok = !in.bad();
    return bytes;
}

} // namespace

std::vector<TMachineResults> ReadCommandLineJson(const std::string& FileName,
                                                 const std::string& Text,
                                                 std::vector<TReadWarning>& Warnings) {
    const json document = json::parse(Text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        Warnings.push_back({FileName, 0, "not JSON of the command-line program, left out"});
        return {};
    }
    TMachineResults machine = FromContext(FileName, document);
    const auto benchmarks = document.find("benchmarks");
    if (benchmarks != document.end() && benchmarks->is_array()) {
        machine.Kind = rkBenchmark;
        if (!ReadBenchmarkRows(*benchmarks, machine, FileName, Warnings)) {
            Warnings.push_back({FileName, 0, "no usable benchmark rows, file left out"});
            return {};
        }
        return {machine};
    }
    for (const char* key : {"entries", "results", "validation", "validations"}) {
        const auto entries = document.find(key);
        if (entries != document.end() && entries->is_array()) {
            machine.Kind = rkValidation;
            ReadVerdicts(*entries, machine, FileName, Warnings);
            if (machine.Validations.empty()) {
                Warnings.push_back({FileName, 0, "no usable verdicts, file left out"});
                return {};
            }
            return {machine};
        }
    }
    Warnings.push_back({FileName, 0, "JSON without \"benchmarks\" or entries, left out"});
    return {};
}

std::vector<TMachineResults> ReadReportInput(const std::string& FileName, bool AllBlocks,
                                             std::vector<TReadWarning>& Warnings) {
    bool ok = false;
    const std::string bytes = ReadAll(FileName, ok);
    if (!ok) {
        Warnings.push_back({FileName, 0, std::string("cannot be read: ") + std::strerror(errno)});
        return {};
    }
    const std::size_t first = bytes.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && bytes[first] == '{')
        return ReadCommandLineJson(FileName, bytes, Warnings);

    const TResultFile file = ReadResultLines(FileName, SplitFileLines(bytes), Warnings);
    std::vector<TMachineResults> runs;
    const std::size_t from = AllBlocks || file.Blocks.empty() ? 0 : file.Blocks.size() - 1;
    for (std::size_t b = from; b < file.Blocks.size(); ++b) {
        const TResultBlock& block = file.Blocks[b];
        TMachineResults machine;
        machine.FileName = FileName;
        machine.Line = block.FirstLine;
        machine.Kind = block.Run.Kind;
        machine.CpuTag = file.CpuTag;
        machine.CPU = block.Machine.CPU;
        machine.CPUDetails = block.Machine.CPUDetails;
        machine.OS = block.Machine.OS;
        machine.When = block.Run.When;
        // A pane may hold lines of the other kind from earlier runs; the block's kind counts.
        if (machine.Kind == rkBenchmark)
            machine.Benchmarks = block.Benchmarks;
        else
            machine.Validations = block.Validations;
        if (machine.Benchmarks.empty() && machine.Validations.empty()) {
            Warnings.push_back({FileName, block.FirstLine,
                                std::string("a block without ") +
                                    (machine.Kind == rkBenchmark ? "benchmark" : "validation") +
                                    " lines, left out"});
            continue;
        }
        runs.push_back(std::move(machine));
    }
    return runs;
}
