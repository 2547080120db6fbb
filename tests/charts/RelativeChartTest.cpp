// The chart of ratios as Qt Charts draws it, on the offscreen platform: the order of the bars,
// the whiskers' ends, own routines' colour and legend, failed entries with their reason, the size
// of the texts and the height of the image.
#include "charts/BenchmarkChart.h"

#include <QApplication>
#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QGraphicsScene>
#include <QHorizontalBarSeries>
#include <QLegendMarker>
#include <QLineSeries>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

QApplication& Application() {
    static int argc = 3;
    static char program[] = "charts_tests", option[] = "-platform", platform[] = "offscreen";
    static char* argv[] = {program, option, platform, nullptr};
    static QApplication application(argc, argv);
    return application;
}

// One machine, the entries from the top: a catalogue entry, the baseline with the interval
// 0.8-1.2, an own routine without an interval, and an entry that failed.
TRelativeChartData Fixture() {
    TRelativeChartData data;
    data.Machines = {"Alpha"};
    data.Entries = {
        {"StrCopy_TQZ_IA32_8_a", false, {{0.62, 0.60, 0.64, false, "0.620 (0.600-0.640)"}}},
        {"StrCopy_RTL_IA32", false, {{1.0, 0.8, 1.2, false, "1.000 (0.800-1.200)"}}},
        {"MyCopy", true, {{1.4, NAN, NAN, false, "1.400"}}},
        {"StrCopy_Nux_IA32_1_b", false, {{NAN, NAN, NAN, true, "Failed: Validate16: reads"}}},
    };
    return data;
}

// A chart laid out at Size in a scene of its own (which owns it).
struct TLaidOutChart {
    bool Started = (Application(), true); // before any graphics object
    QGraphicsScene Scene;
    QChart* Chart = new QChart;
    TLaidOutChart(const TRelativeChartData& Data, QSize Size) {
        FillRelativeChart(*Chart, Data, QStringLiteral("Title"), QStringLiteral("ratio"));
        Scene.addItem(Chart);
        Chart->setGeometry(QRectF(QPointF(0, 0), QSizeF(Size)));
        for (int round = 0; round < 4; ++round)
            QCoreApplication::sendPostedEvents();
    }
    QHorizontalBarSeries* Bars() const {
        for (QAbstractSeries* series : Chart->series())
            if (auto* bars = qobject_cast<QHorizontalBarSeries*>(series))
                return bars;
        return nullptr;
    }
    // The pixel height of a point on the category axis.
    double PixelY(double Category) const {
        return Chart->mapToPosition(QPointF(0, Category), Bars()).y();
    }
    std::vector<QLineSeries*> Whiskers() const {
        std::vector<QLineSeries*> whiskers;
        for (QAbstractSeries* series : Chart->series())
            if (series->objectName() == QLatin1String("Whisker"))
                whiskers.push_back(static_cast<QLineSeries*>(series));
        return whiskers;
    }
    QStringList LegendNames() const {
        QStringList names;
        for (QLegendMarker* marker : Chart->legend()->markers())
            if (marker->isVisible())
                names << marker->label();
        return names;
    }
};

} // namespace

TEST(RelativeChart, EntriesFromTheTopInTheGivenOrderTheFailedOneNamed) {
    const TLaidOutChart chart(Fixture(), RelativeChartSize(4, 1));
    auto* axis = qobject_cast<QBarCategoryAxis*>(chart.Chart->axes(Qt::Vertical).value(0));
    ASSERT_TRUE(axis);
    // The axis lists its categories from the bottom up.
    EXPECT_EQ(axis->categories(),
              (QStringList{"Nux_IA32_1_b (Failed)", "MyCopy", "RTL_IA32", "TQZ_IA32_8_a"}));
    // The first category is drawn lowest on the image, the last highest.
    EXPECT_GT(chart.PixelY(0), chart.PixelY(1));
    EXPECT_GT(chart.PixelY(1), chart.PixelY(3));
}

TEST(RelativeChart, WhiskersReachFromTheLowToTheHighEndOfTheInterval) {
    const TLaidOutChart chart(Fixture(), RelativeChartSize(4, 1));
    // TQZ (0.60-0.64) and the baseline (0.80-1.20); the own routine has no interval and the
    // failed entry no bar.
    const std::vector<QLineSeries*> whiskers = chart.Whiskers();
    ASSERT_EQ(whiskers.size(), 2u);
    std::vector<std::pair<double, double>> ends;
    for (QLineSeries* whisker : whiskers) {
        const QList<QPointF> points = whisker->points();
        ASSERT_FALSE(points.isEmpty());
        double low = points.front().x(), high = low;
        int atLow = 0, atHigh = 0;
        for (const QPointF& point : points) {
            low = std::min(low, point.x());
            high = std::max(high, point.x());
        }
        for (const QPointF& point : points) {
            atLow += point.x() == low;
            atHigh += point.x() == high;
        }
        // A cap of two points at either end, and the line between them.
        EXPECT_GE(atLow, 2);
        EXPECT_GE(atHigh, 2);
        ends.emplace_back(low, high);
    }
    std::sort(ends.begin(), ends.end());
    EXPECT_DOUBLE_EQ(ends[0].first, 0.60);
    EXPECT_DOUBLE_EQ(ends[0].second, 0.64);
    EXPECT_DOUBLE_EQ(ends[1].first, 0.8);
    EXPECT_DOUBLE_EQ(ends[1].second, 1.2);
    // The baseline's bar ends at its ratio, between the whisker's ends.
    EXPECT_DOUBLE_EQ(chart.Bars()->barSets().front()->at(2), 1.0);
}

TEST(RelativeChart, OwnRoutinesInTheirColourWithALegendEntry) {
    const TLaidOutChart chart(Fixture(), RelativeChartSize(4, 1));
    QBarSet* set = chart.Bars()->barSets().value(0);
    ASSERT_TRUE(set);
    // Categories from the bottom: the failed entry, MyCopy, the baseline, TQZ.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(set->isBarSelected(k), k == 1) << "category " << k;
    EXPECT_EQ(set->selectedColor(), QColor(QLatin1String(OwnBarColour)));
    EXPECT_NE(set->color(), QColor(QLatin1String(OwnBarColour)));
    EXPECT_EQ(chart.LegendNames(), (QStringList{"Alpha", "own routine"}));

    // Without own routines the legend names only the machines; several machines in their order.
    TRelativeChartData catalogueOnly = Fixture();
    catalogueOnly.Entries.erase(catalogueOnly.Entries.begin() + 2);
    catalogueOnly.Machines = {"Alpha", "Beta"};
    for (TRelativeEntry& entry : catalogueOnly.Entries)
        entry.Cells.push_back(entry.Cells.front());
    const TLaidOutChart two(catalogueOnly, RelativeChartSize(3, 2));
    EXPECT_EQ(two.LegendNames(), (QStringList{"Alpha", "Beta"}));
    ASSERT_EQ(two.Bars()->barSets().size(), 2);
    EXPECT_NE(two.Bars()->barSets()[0]->color(), two.Bars()->barSets()[1]->color());
}

TEST(RelativeChart, TextsAtTheBarsEndsAndAFailedEntryOnlyItsReason) {
    const TLaidOutChart chart(Fixture(), RelativeChartSize(4, 1));
    // The failed entry (category 0) has no bar.
    EXPECT_EQ(chart.Bars()->barSets().front()->at(0), 0.0);
    struct TExpected {
        const char* Text;
        double X, Category;
    };
    // Each text starts where its bar or its whisker ends; the bar's centre is its category.
    const TExpected expected[] = {
        {"0.620 (0.600-0.640)", 0.64, 3},
        {"1.000 (0.800-1.200)", 1.2, 2},
        {"1.400", 1.4, 1},
        {"Failed: Validate16: reads", 0, 0},
    };
    const std::vector<TChartBarText> texts = ChartBarTexts(*chart.Chart);
    ASSERT_EQ(texts.size(), std::size(expected));
    for (const TExpected& e : expected) {
        const auto text = std::find_if(texts.begin(), texts.end(), [&](const TChartBarText& t) {
            return t.Text == QLatin1String(e.Text);
        });
        ASSERT_NE(text, texts.end()) << e.Text;
        EXPECT_DOUBLE_EQ(text->X, e.X) << e.Text;
        EXPECT_NEAR(text->Y, e.Category, 1e-9) << e.Text;
    }
}

TEST(RelativeChart, EveryTextOfTheImageAtLeastElevenPixelsHigh) {
    Application();
    QChart chart;
    const TRelativeChartData data = Fixture();
    FillRelativeChart(chart, data, QStringLiteral("Title"), QStringLiteral("ratio"));
    QString error;
    const QByteArray svg =
        RenderChart(chart, QStringLiteral("chart.svg"), RelativeChartSize(4, 1), error);
    ASSERT_FALSE(svg.isEmpty()) << error.toStdString();
    // An SVG made at 96 dots per inch gives font sizes in CSS pixels; a text takes the size of
    // its own element, else of the group around it.
    QXmlStreamReader reader(svg);
    std::vector<double> sizes{0};
    QStringList texts;
    int textElements = 0;
    double smallest = 1e9;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QStringView size = reader.attributes().value(QLatin1String("font-size"));
            sizes.push_back(size.isEmpty() ? sizes.back() : size.toDouble());
            if (reader.name() == QLatin1String("text")) {
                ++textElements;
                smallest = std::min(smallest, sizes.back());
                texts << reader.readElementText();
                sizes.pop_back();
            }
        } else if (token == QXmlStreamReader::EndElement) {
            sizes.pop_back();
        }
    }
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    // The title, axis title, four names, the ratio axis' ticks and the four bar texts at least.
    EXPECT_GE(textElements, 12);
    EXPECT_GE(smallest, 11.0);
    for (const TRelativeEntry& entry : data.Entries)
        EXPECT_TRUE(texts.contains(QString::fromStdString(entry.Cells.front().Text)))
            << entry.Cells.front().Text;
}

TEST(RelativeChart, HeightFollowsTheEntriesWithRowsOfOneHeight) {
    for (const int machines : {1, 2}) {
        double rowOfSix = 0, rowOfSixty = 0, restOfSix = 0, restOfSixty = 0;
        for (const int entries : {6, 60}) {
            TRelativeChartData data;
            for (int m = 0; m < machines; ++m)
                data.Machines.push_back(QStringLiteral("M%1").arg(m).toStdString());
            for (int e = 0; e < entries; ++e)
                data.Entries.push_back(
                    {QStringLiteral("Entry%1").arg(e).toStdString(), false,
                     std::vector<TRelativeCell>(static_cast<std::size_t>(machines),
                                                TRelativeCell{1.0, NAN, NAN, false, "1.000"})});
            const QSize size = RelativeChartSize(entries, machines);
            const TLaidOutChart chart(data, size);
            const double row = chart.PixelY(0) - chart.PixelY(1);
            const double rest = size.height() - chart.Chart->plotArea().height();
            (entries == 6 ? rowOfSix : rowOfSixty) = row;
            (entries == 6 ? restOfSix : restOfSixty) = rest;
        }
        // Six entries get rows as high as sixty do (within what the title's and the axis' font
        // take beyond the room the size allows for them), and the image only what the rows need
        // beyond the same title, legend and axis.
        EXPECT_NEAR(rowOfSix, rowOfSixty, 0.05 * rowOfSixty) << machines << " machines";
        EXPECT_NEAR(restOfSix, restOfSixty, 2.0) << machines << " machines";
        // Each machine's bar has room for a 12-pixel text beside it.
        EXPECT_GE(rowOfSix / machines, 16.0) << machines << " machines";
    }
}
