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
#include <memory>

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

QString Number(double Value) {
    return QString::number(Value, 'f', 0);
}

} // namespace

void FillStackedChart(QChart& Chart, const std::vector<TChartGroup>& Groups,
                      const QString& Title) {
    ClearChart(Chart);
    Chart.setTitle(Title);
    auto* series = new QStackedBarSeries;
    QBarSet* sets[3] = {new QBarSet(QStringLiteral("Sub1")), new QBarSet(QStringLiteral("Sub2")),
                        new QBarSet(QStringLiteral("Sub3"))};
    for (int i = 0; i < 3; ++i)
        sets[i]->setColor(QColor(QLatin1String(SubBenchmarkColours[i])));

    // Categories must be distinct, so each gap between groups gets its own number of blanks.
    QStringList categories;
    auto bars = std::make_shared<std::vector<const TChartBar*>>();
    auto shown = std::make_shared<std::vector<TChartBar>>();
    for (const TChartGroup& group : Groups)
        for (const TChartBar& bar : group.Bars)
            shown->push_back(bar);
    std::size_t next = 0;
    double highest = 0;
    for (std::size_t g = 0; g < Groups.size(); ++g) {
        if (g > 0) {
            categories << QString(static_cast<qsizetype>(g), QLatin1Char(' '));
            for (QBarSet* set : sets)
                *set << 0;
            bars->push_back(nullptr);
        }
        for (std::size_t b = 0; b < Groups[g].Bars.size(); ++b) {
            const TChartBar& bar = (*shown)[next++];
            categories << ShortLabel(bar.Name);
            *sets[0] << bar.Sub1;
            *sets[1] << bar.Sub2;
            *sets[2] << bar.Sub3;
            bars->push_back(&bar);
            highest = std::max(highest, bar.Bench());
        }
    }
    for (QBarSet* set : sets)
        series->append(set);
    series->setBarWidth(0.85);
    Chart.addSeries(series);

    auto* axisX = new QBarCategoryAxis;
    axisX->append(categories);
    axisX->setLabelsAngle(-90);
    QFont labels = axisX->labelsFont();
    labels.setPointSizeF(7);
    axisX->setLabelsFont(labels);
    Chart.addAxis(axisX, Qt::AlignBottom);
    series->attachAxis(axisX);
    auto* axisY = new QValueAxis;
    axisY->setRange(0, highest > 0 ? highest * 1.05 : 1);
    axisY->setLabelFormat(QStringLiteral("%.0f"));
    axisY->setTitleText(QStringLiteral("score (Sub1 + Sub2 + Sub3 = Bench)"));
    Chart.addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisY);

    Chart.legend()->setVisible(true);
    Chart.legend()->setAlignment(Qt::AlignTop);

    // The values of the bar under the pointer; the series owns the copies it shows.
    QObject::connect(series, &QAbstractBarSeries::hovered, series,
                     [bars, shown](bool Status, int Index, QBarSet*) {
                         if (!Status || Index < 0 || Index >= static_cast<int>(bars->size()) ||
                             !(*bars)[Index]) {
                             QToolTip::hideText();
                             return;
                         }
                         const TChartBar& bar = *(*bars)[Index];
                         QToolTip::showText(QCursor::pos(),
                                            QStringLiteral("%1 (alignment %2)\nSub1 %3\nSub2 "
                                                           "%4\nSub3 %5\nBench %6")
                                                .arg(Latin1(bar.Name))
                                                .arg(QLatin1Char(bar.Alignment))
                                                .arg(Number(bar.Sub1), Number(bar.Sub2),
                                                     Number(bar.Sub3), Number(bar.Bench())));
                     });
}

void FillRelativeChart(QChart& Chart, const std::vector<std::string>& Entries,
                       const std::vector<TRelativeSeries>& Series, const QString& Title) {
    ClearChart(Chart);
    Chart.setTitle(Title);
    auto* series = new QHorizontalBarSeries;
    double highest = 0;
    for (const TRelativeSeries& machine : Series) {
        auto* set = new QBarSet(Latin1(machine.Machine));
        for (double ratio : machine.Ratios) {
            const bool known = std::isfinite(ratio);
            *set << (known ? ratio : 0);
            if (known)
                highest = std::max(highest, ratio);
        }
        series->append(set);
    }
    Chart.addSeries(series);
    // The first entry at the top, as in the tables.
    QStringList categories;
    for (auto entry = Entries.rbegin(); entry != Entries.rend(); ++entry)
        categories.prepend(ShortLabel(*entry));
    auto* axisY = new QBarCategoryAxis;
    axisY->append(categories);
    axisY->setReverse(true);
    QFont labels = axisY->labelsFont();
    labels.setPointSizeF(7);
    axisY->setLabelsFont(labels);
    Chart.addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisY);
    auto* axisX = new QValueAxis;
    axisX->setRange(0, highest > 0 ? highest * 1.05 : 1);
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
