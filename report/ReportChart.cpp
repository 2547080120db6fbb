/*
 * Draws a benchmark table as an image through Qt Charts, and rewrites an SVG image as an element
 * for an HTML page. RenderReportChart picks one of two chart kinds, fills a single QChart with it
 * and hands that to RenderChart, whichever kind it is. InlineSvgElement is a separate step on SVG
 * text: it copies the XML from a reader to a writer token by token and drops what DrawingElement
 * and SafeAttribute do not let through. Both report failure by an empty result, and the two share
 * no state.
 */
#include "report/ReportChart.h"

#include "charts/BenchmarkChart.h"
#include "tables/ReportChartData.h"

#include <QChart>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <set>

namespace report {

namespace {

// The axis title: what every machine's ratio is relative to.
QString RatioAxisTitle(const TBenchmarkTable& Table) {
    // The one baseline name seen so far. Machines without a name are passed over, so "", "A", "A"
    // still gives a title relative to A, while "A", "B" gives the general one.
    std::string common;
    for (const std::string& baseline : Table.Baseline) {
        if (baseline.empty())
            continue;
        if (!common.empty() && common != baseline)
            return QStringLiteral("Bench relative to each machine's baseline (lower is faster)");
        common = baseline;
    }
    if (common.empty())
        return QStringLiteral("Bench ratio (lower is faster)");
    return QStringLiteral("Bench relative to %1 (lower is faster)").arg(ChartText(common));
}

} // namespace

// Error is written on failure only and keeps its old content otherwise, so a caller should judge
// by the empty result.
std::string RenderReportChart(const TBenchmarkTable& Table, const std::string& FileName,
                              TChartOrder Order, std::string& Error) {
    // Needed before the calls of front() below.
    if (Table.Machines.empty()) {
        Error = "no benchmark results to draw";
        return {};
    }
    QChart chart;
    QSize size;
    // A single machine that has intervals takes the other branch, as the stacked bars carry the
    // three scores but no interval.
    if (Table.Machines.size() == 1 && !Table.Intervals.front()) {
        // One machine's scores: the window's stacked chart, failed entries set apart.
        const TMachineColumn& machine = Table.Machines.front();
        std::vector<TChartBar> bars;
        for (const TBenchmarkRow& row : Table.Rows) {
            // With one machine each row's first cell is that machine's. An absent cell gets no
            // bar, rather than one of height zero.
            const TBenchmarkCell& cell = row.Cells.front();
            if (!cell.Present)
                continue;
            // The '?' stands until the loop below finds the entry's alignment; the scores stay
            // zero when the cell has none.
            TChartBar bar{row.Entry, '?', 0, 0, 0, cell.Failed || cell.ValidationFailed};
            if (cell.HasScores) {
                bar.Sub1 = static_cast<double>(cell.Sub1);
                bar.Sub2 = static_cast<double>(cell.Sub2);
                bar.Sub3 = static_cast<double>(cell.Sub3);
            }
            bars.push_back(bar);
        }
        // The table's cells are not asked for the alignment; it comes from the run's own lines,
        // matched by name. A bar without a line keeps '?', and of several lines with one name the
        // last wins.
        for (const TBenchmarkLine& line : machine.Run.Benchmarks)
            for (TChartBar& bar : bars)
                if (bar.Name == line.Name)
                    bar.Alignment = line.Alignment;
        FillStackedChart(chart, GroupChartBars(bars),
                         ChartText(machine.Label + ": " + MachineDescription(machine)));
        size = QSize(1600, 800);
    } else {
        const TRelativeChartData data = RelativeChartOfTable(Table, Order);
        // One machine with intervals is enough for the title to mention them, hence its "where
        // measured".
        bool intervals = false;
        for (bool machine : Table.Intervals)
            intervals = intervals || machine;
        const QString title =
            (intervals ? QStringLiteral("Bench ratio per entry and machine, with 95 % intervals "
                                        "where measured")
                       : QStringLiteral("Bench ratio per entry and machine (single runs, no "
                                        "intervals)")) +
            (Order == coRatio ? QStringLiteral(", fastest first")
                              : QStringLiteral(", in the catalogue's order"));
        FillRelativeChart(chart, data, title, RatioAxisTitle(Table));
        size = RelativeChartSize(static_cast<int>(data.Entries.size()),
                                 static_cast<int>(data.Machines.size()));
    }
    QString error;
    const QByteArray bytes =
        RenderChart(chart, QString::fromLocal8Bit(FileName.c_str()), size, error);
    if (bytes.isEmpty()) {
        Error = error.toStdString();
        return {};
    }
    // The size is passed along because PNG data contains zero bytes, at which a copy from the
    // pointer alone would end.
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

namespace {

// The elements a chart is drawn with.
bool DrawingElement(QStringView Name) {
    // Built once, at the first call. Names are compared with their case, as XML does, and without
    // a namespace prefix.
    static const std::set<QString> names = {
        "svg",    "title",    "desc", "defs",           "g",
        "path",   "polyline", "rect", "polygon",        "line",
        "circle", "ellipse",  "text", "tspan",          "stop",
        "image",  "clipPath", "use",  "linearGradient", "radialGradient"};
    return names.count(Name.toString()) > 0;
}

// Event handlers and links that lead out of the image are left out.
bool SafeAttribute(const QXmlStreamAttribute& Attribute) {
    // The local name in lower case, so xlink:href is tested like href, and onClick like onclick.
    const QString name = Attribute.name().toString().toLower();
    if (name.startsWith(QLatin1String("on")))
        return false;
    if (name == QLatin1String("href")) {
        // Leading blanks are removed before the prefix test. "#clip0" and embedded PNG data stay;
        // "other.svg" or embedded data of another type is dropped.
        const QString value = Attribute.value().toString().trimmed();
        return value.startsWith(QLatin1Char('#')) ||
               value.startsWith(QLatin1String("data:image/png;"));
    }
    return true;
}

} // namespace

std::string InlineSvgElement(const std::string& Svg) {
    QXmlStreamReader reader(QByteArray::fromStdString(Svg));
    QByteArray out;
    QXmlStreamWriter writer(&out);
    int skipping = 0; // depth inside an element that is left out
    // True until the svg element has been written.
    bool root = true;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            // Inside a dropped element permitted elements are counted too, so that each end tag
            // takes back one start: for a script holding a g the depth runs 1, 2, 1, 0. A document
            // whose first element is not svg is skipped whole and leaves root true, which gives
            // the empty result at the end.
            if (skipping || !DrawingElement(reader.name()) ||
                (root && reader.name() != QLatin1String("svg"))) {
                ++skipping;
                break;
            }
            writer.writeStartElement(reader.name().toString());
            if (root) {
                // The reader does not list namespace declarations among the attributes, so they
                // are written anew here; the xlink prefix then serves the attributes written with
                // that namespace below.
                writer.writeDefaultNamespace(QStringLiteral("http://www.w3.org/2000/svg"));
                writer.writeNamespace(QStringLiteral("http://www.w3.org/1999/xlink"),
                                      QStringLiteral("xlink"));
            }
            root = false;
            for (const QXmlStreamAttribute& attribute : reader.attributes())
                if (SafeAttribute(attribute)) {
                    if (attribute.namespaceUri().isEmpty())
                        writer.writeAttribute(attribute.name().toString(),
                                              attribute.value().toString());
                    else
                        writer.writeAttribute(attribute.namespaceUri().toString(),
                                              attribute.name().toString(),
                                              attribute.value().toString());
                }
            break;
        case QXmlStreamReader::EndElement:
            // The end tag of a dropped element must not reach the writer, which would close an
            // element still open in the output.
            if (skipping)
                --skipping;
            else
                writer.writeEndElement();
            break;
        case QXmlStreamReader::Characters:
            if (!skipping && !root)
                writer.writeCharacters(reader.text().toString());
            break;
        default: // the declaration, a document type, comments, processing instructions
            break;
        }
    }
    // Malformed XML shows only while reading, when part of the output may be written already; that
    // part is discarded.
    if (reader.hasError() || root)
        return {};
    return std::string(out.constData(), static_cast<std::size_t>(out.size()));
}

} // namespace report
