#include "BenchmarkChart.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QCursor>
#include <QGraphicsScene>
#include <QHorizontalBarSeries>
#include <QImage>
#include <QPainter>
#include <QStackedBarSeries>
#include <QSvgGenerator>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>

const char* const SubBenchmarkColours[3] = {"#4e79a7", "#f28e2b", "#59a14f"};

namespace {

void ClearChart(QChart& Chart) {
    Chart.removeAllSeries();
    for (QAbstractAxis* axis : Chart.axes()) {
        Chart.removeAxis(axis);
        delete axis;
    }
}

QString Latin1(const std::string& Text) {
    return QString::fromLatin1(Text.data(), static_cast<qsizetype>(Text.size()));
}

// The axis shows names without the common "StrCopy_" to leave room for the bars.
QString ShortLabel(const std::string& Name) {
    const std::string prefix = "StrCopy_";
    return Latin1(Name.rfind(prefix, 0) == 0 && Name.size() > prefix.size()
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
    return QStringLiteral("%1 (alignment %2)\nSub1 %3\nSub2 %4\nSub3 %5\nBench %6")
        .arg(Latin1(Bar.Name))
        .arg(QLatin1Char(Bar.Alignment))
        .arg(Number(Bar.Sub1), Number(Bar.Sub2), Number(Bar.Sub3), Number(Bar.Bench()));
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
    for (const TChartGroup& group : Groups) {
        addGap();
        for (const TChartBar& bar : group.Bars) {
            categories << ShortLabel(bar.Name);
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
    }
    series->setProperty("tips", tips);
    for (QAbstractAxis* axis : series->attachedAxes()) {
        if (auto* axisX = qobject_cast<QBarCategoryAxis*>(axis)) {
            axisX->setCategories(categories);
        } else if (auto* axisY = qobject_cast<QValueAxis*>(axis)) {
            axisY->setRange(0, highest > 0 ? highest * 1.05 : 1);
        }
    }
}

void FillRelativeChart(QChart& Chart, const std::vector<std::string>& Entries,
                       const std::vector<TRelativeSeries>& Series, const QString& Title) {
    ClearChart(Chart);
    Chart.setTitle(Title);
    auto* series = new QHorizontalBarSeries;
    // A horizontal bar chart draws its first category at the bottom; the entries go in from
    // the last, so that the first stands at the top as in the tables.
    double highest = 0;
    for (const TRelativeSeries& machine : Series) {
        auto* set = new QBarSet(Latin1(machine.Machine));
        for (auto ratio = machine.Ratios.rbegin(); ratio != machine.Ratios.rend(); ++ratio) {
            const bool known = std::isfinite(*ratio);
            *set << (known ? *ratio : 0);
            if (known)
                highest = std::max(highest, *ratio);
        }
        series->append(set);
    }
    Chart.addSeries(series);
    QStringList categories;
    for (auto entry = Entries.rbegin(); entry != Entries.rend(); ++entry)
        categories << ShortLabel(*entry);
    QBarCategoryAxis* axisY = NameAxis();
    axisY->append(categories);
    Chart.addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisY);
    auto* axisX = new QValueAxis;
    axisX->setRange(0, highest > 0 ? highest * 1.05 : 1);
    axisX->applyNiceNumbers();
    axisX->setLabelFormat(QStringLiteral("%.2f"));
    axisX->setTitleText(QStringLiteral("Bench relative to StrCopy_RTL_IA32 (lower is faster)"));
    Chart.addAxis(axisX, Qt::AlignBottom);
    series->attachAxis(axisX);
    Chart.legend()->setVisible(true);
    Chart.legend()->setAlignment(Qt::AlignTop);
}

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
        generator.setTitle(Chart.title());
        QPainter painter(&generator);
        scene.render(&painter);
    }
    scene.removeItem(&Chart);
    if (previous)
        previous->addItem(&Chart);
    if (!Error.isEmpty())
        return {};
    return bytes;
}
