#include "charts/BenchmarkChart.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QCursor>
#include <QFont>
#include <QFontMetricsF>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QHorizontalBarSeries>
#include <QImage>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QStackedBarSeries>
#include <QStringDecoder>
#include <QSvgGenerator>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>

const char* const SubBenchmarkColours[3] = {"#4e79a7", "#f28e2b", "#59a14f"};
const char* const FailedBarColour = "#b0b0b0";
const char* const OwnBarColour = "#e15759";

namespace {

// The text of an input as plain text (for QPainter, which takes no markup): decoded as UTF-8
// where valid, else as Latin-1, control characters as U+FFFD.
QString PlainChartText(const std::string& Text) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text =
        decoder(QByteArray::fromRawData(Text.data(), static_cast<qsizetype>(Text.size())));
    if (decoder.hasError())
        text = QString::fromLatin1(Text.data(), static_cast<qsizetype>(Text.size()));
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QChar(QChar::ReplacementCharacter);
    return text;
}

} // namespace

QString ChartText(const std::string& Text) {
    return PlainChartText(Text).toHtmlEscaped();
}

namespace {

// The texts at the bars' ends of a chart of ratios are an item of this type.
bool IsBarTextsItem(const QGraphicsItem* Item);

void ClearChart(QChart& Chart) {
    for (QGraphicsItem* item : Chart.childItems())
        if (IsBarTextsItem(item))
            delete item;
    Chart.removeAllSeries();
    for (QAbstractAxis* axis : Chart.axes()) {
        Chart.removeAxis(axis);
        delete axis;
    }
}

const char* const WhiskerName = "Whisker";

// Properties of a chart: its title's and legend's fonts before it showed ratios.
const char* const TitleFontBefore = "TitleFontBefore";
const char* const LegendFontBefore = "LegendFontBefore";

// The axis shows names without the common "StrCopy_" to leave room for the bars.
QString ShortLabel(const std::string& Name) {
    const std::string prefix = "StrCopy_";
    return ChartText(Name.rfind(prefix, 0) == 0 && Name.size() > prefix.size()
                         ? Name.substr(prefix.size())
                         : Name);
}

// An axis of entry names, in a small font: the charts show up to 75 entries and their gaps.
// Names are shown whole; a name cut to "..." would not say which bar it is.
QBarCategoryAxis* NameAxis() {
    auto* axis = new QBarCategoryAxis;
    axis->setTruncateLabels(false);
    QFont labels = axis->labelsFont();
    labels.setPointSizeF(7);
    axis->setLabelsFont(labels);
    return axis;
}

QString Number(double Value) {
    return QString::number(Value, 'f', 0);
}

} // namespace

namespace {

const char* const StackedSeriesName = "SubBenchmarkScores";

// The stacked series with its three sets and two axes, made once per chart. A chart that
// follows a pane is refilled many times during a run, and axes replaced then would leave their
// old labels on screen until the run ends (their items are deleted only by the event loop).
QStackedBarSeries* StackedSeries(QChart& Chart) {
    for (QAbstractSeries* existing : Chart.series())
        if (existing->objectName() == QLatin1String(StackedSeriesName))
            return static_cast<QStackedBarSeries*>(existing);
    ClearChart(Chart);
    if (Chart.property(TitleFontBefore).isValid()) {
        Chart.setTitleFont(Chart.property(TitleFontBefore).value<QFont>());
        Chart.legend()->setFont(Chart.property(LegendFontBefore).value<QFont>());
    }
    auto* series = new QStackedBarSeries;
    series->setObjectName(QLatin1String(StackedSeriesName));
    const char* const names[3] = {"Sub1", "Sub2", "Sub3"};
    for (int i = 0; i < 3; ++i) {
        auto* set = new QBarSet(QLatin1String(names[i]));
        set->setColor(QColor(QLatin1String(SubBenchmarkColours[i])));
        series->append(set);
    }
    series->setBarWidth(0.85);
    Chart.addSeries(series);

    QBarCategoryAxis* axisX = NameAxis();
    axisX->setLabelsAngle(-90);
    Chart.addAxis(axisX, Qt::AlignBottom);
    series->attachAxis(axisX);
    auto* axisY = new QValueAxis;
    axisY->setLabelFormat(QStringLiteral("%.0f"));
    axisY->setTitleText(QStringLiteral("score (Sub1 + Sub2 + Sub3 = Bench)"));
    Chart.addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisY);
    Chart.legend()->setVisible(true);
    Chart.legend()->setAlignment(Qt::AlignTop);

    // The values of the bar under the pointer, kept with the series as one text per category.
    QObject::connect(
        series, &QAbstractBarSeries::hovered, series, [series](bool Status, int Index, QBarSet*) {
            const QStringList tips = series->property("tips").toStringList();
            if (!Status || Index < 0 || Index >= tips.size() || tips[Index].isEmpty()) {
                QToolTip::hideText();
                return;
            }
            QToolTip::showText(QCursor::pos(), tips[Index]);
        });
    return series;
}

QString BarTip(const TChartBar& Bar) {
    return QStringLiteral("%1 (alignment %2)%7\nSub1 %3\nSub2 %4\nSub3 %5\nBench %6")
        .arg(ChartText(Bar.Name))
        .arg(QLatin1Char(Bar.Alignment))
        .arg(Number(Bar.Sub1), Number(Bar.Sub2), Number(Bar.Sub3), Number(Bar.Bench()),
             Bar.Failed ? QStringLiteral(", Failed") : QString());
}

} // namespace

void FillStackedChart(QChart& Chart, const std::vector<TChartGroup>& Groups, const QString& Title) {
    Chart.setTitle(Title);
    QStackedBarSeries* series = StackedSeries(Chart);

    // Empty categories stand between the groups and at both ends: the axis leaves out a name
    // at either end that would reach beyond the plot. Categories must be distinct, so each
    // empty one has its own number of blanks.
    QStringList categories, tips;
    QList<qreal> values[3];
    auto addGap = [&] {
        categories << QString(categories.size() + 1, QLatin1Char(' '));
        tips << QString();
        for (QList<qreal>& list : values)
            list << 0;
    };
    double highest = 0;
    QList<int> failed;
    for (const TChartGroup& group : Groups) {
        addGap();
        for (const TChartBar& bar : group.Bars) {
            if (bar.Failed)
                failed << static_cast<int>(categories.size());
            categories << ShortLabel(bar.Name) +
                              (bar.Failed ? QStringLiteral(" (Failed)") : QString());
            tips << BarTip(bar);
            values[0] << bar.Sub1;
            values[1] << bar.Sub2;
            values[2] << bar.Sub3;
            highest = std::max(highest, bar.Bench());
        }
    }
    addGap();
    const QList<QBarSet*> sets = series->barSets();
    for (int i = 0; i < 3; ++i) {
        sets[i]->remove(0, static_cast<int>(sets[i]->count()));
        sets[i]->append(values[i]);
        // Failed entries in grey, set apart from the measured ones.
        sets[i]->deselectAllBars();
        sets[i]->setSelectedColor(QColor(QLatin1String(FailedBarColour)).darker(100 + 15 * i));
        sets[i]->selectBars(failed);
    }
    series->setProperty("tips", tips);
    for (QAbstractAxis* axis : series->attachedAxes()) {
        if (auto* axisX = qobject_cast<QBarCategoryAxis*>(axis)) {
            axisX->setCategories(categories);
        } else if (auto* axisY = qobject_cast<QValueAxis*>(axis)) {
            axisY->setRange(0, highest > 0 ? highest * 1.05 : 1);
            axisY->applyNiceNumbers();
        }
    }
}

namespace {

// Every text of a chart of ratios is drawn this many pixels high, so that a chart pasted at its
// own size stays readable.
constexpr int RelativeChartTextPixels = 12;

// The machines' bar colours, one after another; none of them is the own routines' colour.
const char* const MachineColours[] = {"#4e79a7", "#59a14f", "#76b7b2",
                                      "#b07aa1", "#9c755f", "#edc948"};

QColor MachineColour(int Machine) {
    return QColor(QLatin1String(
        MachineColours[static_cast<std::size_t>(Machine) % std::size(MachineColours)]));
}

// The series that only stand in the legend.
const char* const LegendMarkName = "LegendMark";

QFont PixelFont(QFont Font) {
    Font.setPixelSize(RelativeChartTextPixels);
    return Font;
}

// The texts at the bars' ends. An item of the chart that places each text where its point is
// drawn whenever it paints, so the texts follow the bars when the chart is resized.
class TBarTextsItem : public QGraphicsItem {
public:
    TBarTextsItem(QChart& Chart, QAbstractSeries* Series, std::vector<TChartBarText> Texts,
                  std::vector<QColor> Colours)
        : QGraphicsItem(&Chart), FChart(Chart), FSeries(Series), FTexts(std::move(Texts)),
          FColours(std::move(Colours)) {
        FFollow = QObject::connect(&Chart, &QChart::plotAreaChanged, &Chart, [this] {
            prepareGeometryChange();
            update();
        });
    }
    ~TBarTextsItem() override { QObject::disconnect(FFollow); }
    TBarTextsItem(const TBarTextsItem&) = delete;
    TBarTextsItem& operator=(const TBarTextsItem&) = delete;
    QRectF boundingRect() const override { return FChart.rect(); }
    void paint(QPainter* Painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        if (!FSeries)
            return;
        Painter->setFont(PixelFont(FChart.font()));
        const QFontMetricsF metrics(Painter->font());
        for (std::size_t i = 0; i < FTexts.size(); ++i) {
            const QPointF at = FChart.mapToPosition(QPointF(FTexts[i].X, FTexts[i].Y), FSeries);
            Painter->setPen(FColours[i]);
            // Plain text: a name or a reason is drawn as it is, never read as markup.
            Painter->drawText(
                QPointF(at.x() + 8, at.y() + (metrics.ascent() - metrics.descent()) / 2),
                FTexts[i].Text);
        }
    }
    const std::vector<TChartBarText>& Texts() const { return FTexts; }

private:
    QChart& FChart;
    QPointer<QAbstractSeries> FSeries; // gone once the chart is cleared
    std::vector<TChartBarText> FTexts;
    std::vector<QColor> FColours;
    QMetaObject::Connection FFollow;
};

} // namespace

void FillRelativeChart(QChart& Chart, const TRelativeChartData& Data, const QString& Title,
                       const QString& AxisTitle) {
    ClearChart(Chart);
    // The window shows the pane's scores and rankings in one chart: its fonts before it showed
    // ratios are kept, and given back when it shows scores again.
    if (!Chart.property(TitleFontBefore).isValid()) {
        Chart.setProperty(TitleFontBefore, Chart.titleFont());
        Chart.setProperty(LegendFontBefore, Chart.legend()->font());
    }
    Chart.setTitle(Title);
    QFont titleFont = Chart.titleFont();
    titleFont.setPixelSize(RelativeChartTextPixels + 2);
    Chart.setTitleFont(titleFont);
    auto* series = new QHorizontalBarSeries;
    constexpr double BarWidth = 0.8;
    series->setBarWidth(BarWidth);
    // A horizontal bar chart draws its first category at the bottom; the entries go in from
    // the last, so that the first stands at the top.
    const int n = static_cast<int>(Data.Entries.size());
    double highest = 1;
    struct TWhisker {
        double Low, High, Y;
    };
    std::vector<TWhisker> whiskers;
    std::vector<TChartBarText> texts;
    std::vector<QColor> textColours;
    bool anyOwn = false;
    const int sets = static_cast<int>(Data.Machines.size());
    // Qt draws a category's first set at its bottom: the sets go in from the last machine, so
    // that the first machine's bar stands at the top of each entry's group.
    for (int s = sets - 1; s >= 0; --s) {
        const int slot = sets - 1 - s;
        auto* set = new QBarSet(ChartText(Data.Machines[static_cast<std::size_t>(s)]));
        set->setColor(MachineColour(s));
        set->setBorderColor(Qt::transparent);
        QList<int> own;
        for (int k = 0; k < n; ++k) {
            const TRelativeEntry& entry = Data.Entries[static_cast<std::size_t>(n - 1 - k)];
            const TRelativeCell cell = static_cast<std::size_t>(s) < entry.Cells.size()
                                           ? entry.Cells[static_cast<std::size_t>(s)]
                                           : TRelativeCell{};
            const bool known = !cell.Failed && std::isfinite(cell.Ratio);
            *set << (known ? cell.Ratio : 0);
            // The bar of the set within category k: the sets share BarWidth side by side.
            const double y = k - BarWidth / 2 + (slot + 0.5) * BarWidth / sets;
            double end = 0;
            if (known) {
                highest = std::max(highest, cell.Ratio);
                end = cell.Ratio;
                if (entry.Own) {
                    own << k;
                    anyOwn = true;
                }
                if (std::isfinite(cell.Low) && std::isfinite(cell.High)) {
                    whiskers.push_back({cell.Low, cell.High, y});
                    highest = std::max(highest, cell.High);
                    end = std::max(end, cell.High);
                }
            }
            if (!cell.Text.empty()) {
                texts.push_back({PlainChartText(cell.Text), end, y});
                textColours.push_back(cell.Failed ? QColor(0x99, 0x00, 0x00)
                                                  : QColor(0x20, 0x20, 0x20));
            }
        }
        // Own routines in their own colour, a darker one on each further machine.
        set->setSelectedColor(QColor(QLatin1String(OwnBarColour)).darker(100 + 20 * s));
        set->selectBars(own);
        series->append(set);
    }
    Chart.addSeries(series);
    QStringList categories;
    for (auto entry = Data.Entries.rbegin(); entry != Data.Entries.rend(); ++entry) {
        const bool failed = std::any_of(entry->Cells.begin(), entry->Cells.end(),
                                        [](const TRelativeCell& c) { return c.Failed; });
        categories << ShortLabel(entry->Name) + (failed ? QStringLiteral(" (Failed)") : QString());
    }
    QBarCategoryAxis* axisY = NameAxis();
    axisY->setLabelsFont(PixelFont(axisY->labelsFont()));
    axisY->append(categories);
    Chart.addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisY);
    auto* axisX = new QValueAxis;
    // Room to the right of the longest bar for its text.
    axisX->setRange(0, highest * 1.3);
    axisX->applyNiceNumbers();
    axisX->setLabelFormat(QStringLiteral("%.2f"));
    axisX->setTitleText(AxisTitle);
    axisX->setLabelsFont(PixelFont(axisX->labelsFont()));
    axisX->setTitleFont(PixelFont(axisX->titleFont()));
    Chart.addAxis(axisX, Qt::AlignBottom);
    series->attachAxis(axisX);

    // The whiskers, each an H on its side: a cap at either end of the interval and the line
    // between them; a cap is a third of the bar's height.
    const double cap = BarWidth / std::max(sets, 1) / 3;
    const auto addLine = [&](QXYSeries* line) {
        Chart.addSeries(line);
        line->attachAxis(axisX);
        line->attachAxis(axisY);
        for (QLegendMarker* marker : Chart.legend()->markers(line))
            marker->setVisible(false);
    };
    for (const TWhisker& w : whiskers) {
        auto* line = new QLineSeries;
        line->setObjectName(QLatin1String(WhiskerName));
        line->setPen(QPen(QColor(0x20, 0x20, 0x20), 1.5));
        *line << QPointF(w.Low, w.Y - cap) << QPointF(w.Low, w.Y + cap) << QPointF(w.Low, w.Y)
              << QPointF(w.High, w.Y) << QPointF(w.High, w.Y + cap) << QPointF(w.High, w.Y - cap);
        addLine(line);
    }
    // The line at 1.0: as fast as the baseline.
    auto* one = new QLineSeries;
    one->setObjectName(QStringLiteral("One"));
    QPen dashed(QColor(0x90, 0x10, 0x10), 1.5, Qt::DashLine);
    one->setPen(dashed);
    *one << QPointF(1.0, -0.5) << QPointF(1.0, n - 0.5);
    addLine(one);
    // The legend: the machines in their order, then own routines, each an empty area in its
    // colour (the bar sets' own markers would list the machines backwards).
    for (QLegendMarker* marker : Chart.legend()->markers(series))
        marker->setVisible(false);
    const auto addMark = [&](const QString& Name, const QColor& Colour) {
        auto* mark = new QAreaSeries(new QLineSeries);
        mark->setObjectName(QLatin1String(LegendMarkName));
        mark->setName(Name);
        mark->setColor(Colour);
        mark->setBorderColor(Colour);
        Chart.addSeries(mark);
        mark->attachAxis(axisX);
        mark->attachAxis(axisY);
    };
    for (int s = 0; s < sets; ++s)
        addMark(ChartText(Data.Machines[static_cast<std::size_t>(s)]), MachineColour(s));
    if (anyOwn)
        addMark(QStringLiteral("own routine"), QColor(QLatin1String(OwnBarColour)));

    Chart.legend()->setVisible(true);
    Chart.legend()->setAlignment(Qt::AlignTop);
    Chart.legend()->setFont(PixelFont(Chart.legend()->font()));
    new TBarTextsItem(Chart, series, std::move(texts), std::move(textColours));
}

QSize RelativeChartSize(int Entries, int Machines) {
    // A row per entry: the machines' bars of 18 pixels each and a gap; title, legend and the
    // ratio axis take the same room in every chart.
    const int row = 10 + 18 * std::max(Machines, 1);
    return QSize(1100, 160 + row * std::max(Entries, 1));
}

namespace {

bool IsBarTextsItem(const QGraphicsItem* Item) {
    return dynamic_cast<const TBarTextsItem*>(Item) != nullptr;
}

} // namespace

std::vector<TChartBarText> ChartBarTexts(const QChart& Chart) {
    for (QGraphicsItem* item : Chart.childItems())
        if (auto* texts = dynamic_cast<TBarTextsItem*>(item))
            return texts->Texts();
    return {};
}

int ChartWhiskerCount(const QChart& Chart) {
    int count = 0;
    for (QAbstractSeries* series : Chart.series())
        if (series->objectName() == QLatin1String(WhiskerName))
            ++count;
    return count;
}

namespace {

// font-family="DejaVu Sans" becomes font-family="DejaVu Sans, sans-serif".
QByteArray WithSansSerifFallback(const QByteArray& Svg) {
    QByteArray out;
    out.reserve(Svg.size() + Svg.size() / 16);
    const QByteArray key = "font-family=\"";
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = Svg.indexOf(key, from);
        if (at < 0)
            break;
        const qsizetype close = Svg.indexOf('"', at + key.size());
        if (close < 0)
            break;
        out += Svg.mid(from, close - from);
        if (!Svg.mid(at, close - at).contains("sans-serif"))
            out += ", sans-serif";
        from = close;
    }
    out += Svg.mid(from);
    return out;
}

} // namespace

int ChartBarCount(const QChart& Chart) {
    int count = 0;
    for (QAbstractSeries* series : Chart.series()) {
        auto* bars = qobject_cast<QAbstractBarSeries*>(series);
        if (!bars)
            continue;
        const QList<QBarSet*> sets = bars->barSets();
        const bool stacked = qobject_cast<QStackedBarSeries*>(series) != nullptr;
        int categories = 0;
        for (QBarSet* set : sets)
            categories = std::max(categories, static_cast<int>(set->count()));
        for (int i = 0; i < categories; ++i) {
            int values = 0;
            for (QBarSet* set : sets)
                if (i < set->count() && set->at(i) != 0)
                    ++values;
            count += stacked ? (values > 0 ? 1 : 0) : values;
        }
    }
    return count;
}

QByteArray RenderChart(QChart& Chart, const QString& FileName, QSize Size, QString& Error) {
    const bool svg = FileName.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
    const bool png = FileName.endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
    if (!svg && !png) {
        Error = QStringLiteral("a chart file ends in .png or .svg: ") + FileName;
        return {};
    }
    // The chart is laid out in a scene of its own for the rendering and given back after it.
    QGraphicsScene scene;
    QGraphicsScene* previous = Chart.scene();
    if (previous)
        previous->removeItem(&Chart);
    scene.addItem(&Chart);
    Chart.setGeometry(QRectF(QPointF(0, 0), QSizeF(Size)));
    scene.setSceneRect(QRectF(QPointF(0, 0), QSizeF(Size)));

    QByteArray bytes;
    if (png) {
        QImage image(Size, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            scene.render(&painter);
        }
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG"))
            Error = QStringLiteral("the PNG image could not be made");
    } else {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize(Size);
        generator.setViewBox(QRect(QPoint(0, 0), Size));
        // At 96 dots per inch the stated size is the size in CSS pixels.
        generator.setResolution(96);
        // The title is already markup (ChartText); the SVG title element gets it as it is.
        generator.setTitle(Chart.title());
        {
            QPainter painter(&generator);
            scene.render(&painter);
        }
        buffer.close();
        bytes = WithSansSerifFallback(bytes);
    }
    scene.removeItem(&Chart);
    if (previous)
        previous->addItem(&Chart);
    if (!Error.isEmpty())
        return {};
    return bytes;
}
