#include "cli/CliReport.h"

#include "bench/CsvField.h"

#include <algorithm>
#include <stdexcept>

namespace cli {

TReportFormat ParseReportFormat(const std::string& Name) {
    if (Name == "text")
        return rfText;
    if (Name == "json")
        return rfJson;
    if (Name == "csv")
        return rfCsv;
    throw std::invalid_argument("unknown format " + Name);
}

std::string CsvField(const TJson& Value) {
    if (Value.is_null())
        return std::string();
    return QuoteCsvField(Value.is_string() ? Value.get<std::string>() : Value.dump());
}

namespace {

TTextLines CsvLines(const std::vector<TJson>& Records) {
    TTextLines lines;
    if (Records.empty())
        return lines;
    // Every field any record has, in the order first seen: a failed measurement has no times,
    // and its line leaves those fields empty.
    std::vector<std::string> fields;
    // Records with the fields a, b and a, c give the header a,b,c, and the second line then has an
    // empty middle field.
    for (const TJson& record : Records)
        for (const auto& field : record.items())
            if (std::find(fields.begin(), fields.end(), field.key()) == fields.end())
                fields.push_back(field.key());
    std::string header;
    for (const std::string& field : fields) {
        if (!header.empty())
            header += ',';
        header += CsvField(field);
    }
    lines.push_back(header);
    for (const TJson& record : Records) {
        std::string line;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const auto value = record.find(fields[i]);
            if (i != 0)
                line += ',';
            line += CsvField(value == record.end() ? TJson() : *value);
        }
        lines.push_back(line);
    }
    return lines;
}

// The CSV lines of an unconfined run: a last column "sandbox", "unconfined" on every record.
void MarkCsvUnconfined(TTextLines& Lines, bool FirstIsHeader) {
    for (std::size_t i = 0; i < Lines.size(); ++i)
        Lines[i] += i == 0 && FirstIsHeader ? ",sandbox" : ",unconfined";
}

// The document of a report: Context with what the subcommand adds to it, and the records.
std::string DocumentText(benchjson::TJsonContext Context, const TCliReport& Report,
                         bool Interrupted) {
    const benchjson::TJsonContext& added = Report.Context;
    if (added.FormatVersion)
        Context.FormatVersion = added.FormatVersion;
    if (added.Measuring)
        Context.Measuring = added.Measuring;
    if (added.Validated)
        Context.Validated = added.Validated;
    if (added.Warnings)
        Context.Warnings = added.Warnings;
    Context.Unconfined = Context.Unconfined || Report.Unconfined;
    return benchjson::DocumentJson(Context, Interrupted, Report.Array, Report.Records).dump(2);
}

} // namespace

const char* const UnconfinedLine =
    "Unconfined: own routines ran without their sandbox (--no-sandbox)";

TTextLines FormatReport(const TCliReport& Report, TReportFormat Format,
                        const std::function<benchjson::TJsonContext()>& Context) {
    switch (Format) {
    case rfText: {
        TTextLines lines = Report.TextLines;
        if (Report.Unconfined)
            lines.insert(lines.begin(), UnconfinedLine);
        return lines;
    }
    case rfCsv: {
        TTextLines lines = Report.Csv.empty() ? CsvLines(Report.Records) : Report.Csv;
        if (Report.Unconfined)
            MarkCsvUnconfined(lines, true);
        return lines;
    }
    case rfJson:
        break;
    }
    return SplitFileLines(DocumentText(Context(), Report, false));
}

std::string ReportBytes(const TTextLines& Lines, TReportFormat Format) {
    const char* end = Format == rfCsv ? "\r\n" : "\n";
    std::string bytes;
    for (const std::string& line : Lines)
        bytes.append(line).append(end);
    return bytes;
}

std::string CsvLine(const TJson& Record, const std::vector<std::string>& Columns) {
    // A field without a column would otherwise vanish from the output unnoticed. The opposite
    // case, a column the record lacks, is allowed and gives an empty field.
    for (const auto& field : Record.items())
        if (std::find(Columns.begin(), Columns.end(), field.key()) == Columns.end())
            throw std::logic_error("the CSV columns lack the field " + field.key());
    std::string line;
    for (std::size_t i = 0; i < Columns.size(); ++i) {
        const auto value = Record.find(Columns[i]);
        if (i != 0)
            line += ',';
        line += CsvField(value == Record.end() ? TJson() : *value);
    }
    return line;
}

std::string TCliReportStream::Document(const TCliReport& Report, bool Interrupted) const {
    // What the subcommand adds to the context as it learns it (benchmark: "validated").
    return DocumentText(FContext, Report, Interrupted) + "\n";
}

std::string TCliReportStream::NewBytes(const TCliReport& Report) {
    TTextLines lines;
    if (FFormat == rfText) {
        if (Report.Unconfined && !FUnconfinedSaid) {
            lines.push_back(UnconfinedLine);
            FUnconfinedSaid = true;
        }
        lines.insert(lines.end(), Report.TextLines.begin() + static_cast<std::ptrdiff_t>(FLines),
                     Report.TextLines.end());
        FLines = Report.TextLines.size();
    } else if (FFormat == rfCsv) {
        if (Report.CsvColumns.empty()) {
            // The subcommand names its columns before its first entry.
            if (!Report.Records.empty())
                throw std::logic_error("a report written as it goes needs its CSV columns");
            return std::string();
        }
        if (!FHeaderWritten) {
            std::string header;
            for (const std::string& column : Report.CsvColumns) {
                if (!header.empty())
                    header += ',';
                header += CsvField(column);
            }
            lines.push_back(header);
        }
        for (; FRecords < Report.Records.size(); ++FRecords)
            lines.push_back(CsvLine(Report.Records[FRecords], Report.CsvColumns));
        if (Report.Unconfined)
            MarkCsvUnconfined(lines, !FHeaderWritten);
        FHeaderWritten = true;
    }
    return ReportBytes(lines, FFormat);
}

std::string TCliReportStream::InterruptedEnding(const TCliReport& Report) const {
    return FFormat == rfJson ? Document(Report, true) : std::string();
}

std::string TCliReportStream::FinalBytes(const TCliReport& Report) {
    if (FFormat == rfJson)
        return Document(Report, false);
    // A CSV without any record still has its header line.
    return NewBytes(Report);
}

} // namespace cli
