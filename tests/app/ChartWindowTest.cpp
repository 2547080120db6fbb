// The chart window: its speed button, what it draws from the pane, following the pane during
// Benchmark All, the values on hover, and that opening and closing it changes nothing else.
#include "tests/app/QtTestMain.h"

#include "app/ChartWindow.h"
#include "app/PaneView.h"
#include "candidates/Catalogue.h"
#include "charts/BenchmarkChart.h"

#include <QAbstractBarSeries>
#include <QAction>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLegend>
#include <QLegendMarker>
#include <QPushButton>
#include <QToolButton>
#include <QToolTip>

#include <map>

namespace {

// Clicks the button and lets queued events run, so that pending drawing is done before the window
// is looked up. The same call reopens a closed chart, and the last test expects the same pointer
// back.
TChartWindow* OpenChart(TMainForm& Form) {
    TestControls(Form).ChartSpeedButton->click();
    QCoreApplication::processEvents();
    return FindChartWindow(Form);
}

// Returns null both for a chart without series, where value(0) gives a null pointer, and for a
// first series that is not a bar series.
QAbstractBarSeries* BarSeries(TChartWindow& Window) {
    return qobject_cast<QAbstractBarSeries*>(Window.Chart()->series().value(0));
}

// The chart window has the form as its parent, so findChildren reaches its widgets too. The
// window() test keeps them out; otherwise opening the chart would change the result. Unnamed
// widgets are skipped because the name is the key.
std::map<QString, QRect> ChildGeometries(const QWidget& Form) {
    std::map<QString, QRect> places;
    for (QWidget* child : Form.findChildren<QWidget*>())
        if (child->window() == &Form && !child->objectName().isEmpty())
            places[child->objectName()] = child->geometry();
    return places;
}

} // namespace

class ChartWindowTest : public QObject {
    Q_OBJECT

private slots:
    void speedButtonSitsBesideSaveWithSameSizeItsOwnPictureAndToolTip() {
        THookLog log;
        auto form = MakeQuickForm(log);
        const QToolButton* save = TestControls(*form).SaveSpeedButton;
        const QToolButton* chart = TestControls(*form).ChartSpeedButton;
        QCOMPARE(chart->parentWidget(), TestControls(*form).TopPanel);
        QCOMPARE(chart->size(), save->size());
        QCOMPARE(chart->y(), save->y());
        // No overlap and a gap of at most 4 pixels: with Save at x = 100 and 23 wide, Chart may
        // start at 123 to 127.
        QVERIFY(chart->x() > save->x() + save->width() - 1);
        QVERIFY(chart->x() <= save->x() + save->width() + 4);
        QVERIFY(!chart->icon().isNull());
        QVERIFY(chart->icon().pixmap(16).toImage() != save->icon().pixmap(16).toImage());
        QVERIFY(!chart->toolTip().isEmpty());
        QVERIFY(chart->toolTip() != save->toolTip());
    }

    void drawsBenchmarkLinesPerRoutineAndLeavesOutTheRest() {
        THookLog log;
        auto form = MakeQuickForm(log);
        TestControls(*form).ClearButton->click();
        for (const char* line : {
                 "StrCopy_TQZ_IA32_8_c\t8\t10\t20\t30\t60",
                 "StrCopy_RTL_IA32\t0\t79\t128\t168\t375",
                 "StrCopy_TQZ_IA32_8_a\t0\t11\t21\t31\t63",
                 "StrCopy_TQZ_IA32_8_c\t8\t12\t22\t32\t66", // a repeat: the first line counts
                 "StrCopy_KY_IA32_5_a\t4\t1\t2\t3",         // five fields
                 "StrCopy_KY_IA32_5_b\t8\tFailed\t99999\t99999\t99999",
                 "StrCopy_KY_IA32_5_c\t8\tPassed",
                 "",
                 "Spread [%] :  1.0",
             })
            form->PaneLines().Add(line);
        TChartWindow* window = OpenChart(*form);
        QVERIFY(window);
        QVERIFY(window->isVisible());

        const std::vector<TChartGroup>& groups = window->Groups();
        QCOMPARE(groups.size(), std::size_t(3));
        QCOMPARE(groups[0].Routine, std::string("StrCopy_TQZ_IA32_8"));
        QCOMPARE(groups[0].Bars.size(), std::size_t(2));
        QCOMPARE(groups[0].Bars[0].Name, std::string("StrCopy_TQZ_IA32_8_a"));
        QCOMPARE(groups[0].Bars[1].Name, std::string("StrCopy_TQZ_IA32_8_c"));
        QCOMPARE(groups[0].Bars[1].Sub1, 10.0);
        QCOMPARE(groups[1].Routine, std::string("StrCopy_RTL_IA32"));
        // The failed line keeps its place, without scores and marked.
        QCOMPARE(groups[2].Routine, std::string("StrCopy_KY_IA32_5"));
        QCOMPARE(groups[2].Bars.size(), std::size_t(1));
        QVERIFY(groups[2].Bars[0].Failed);
        QVERIFY(!groups[0].Bars[0].Failed);
        QCOMPARE(ChartBarCount(*window->Chart()), 3);

        // Three stacked layers in the legend; an empty category before, between and after the
        // groups.
        QAbstractBarSeries* series = BarSeries(*window);
        QVERIFY(series);
        QCOMPARE(series->barSets().size(), 3);
        QStringList legend;
        for (QLegendMarker* marker : window->Chart()->legend()->markers())
            legend << marker->label();
        QCOMPARE(legend, (QStringList{"Sub1", "Sub2", "Sub3"}));
        QVERIFY(window->Chart()->legend()->isVisible());
        const QList<qreal> sub3 = {0, 31, 30, 0, 168, 0, 0, 0};
        for (int i = 0; i < sub3.size(); ++i)
            QCOMPARE(series->barSets()[2]->at(i), sub3[i]);
    }

    void marksEntriesWithAFailedValidationLine() {
        THookLog log;
        auto form = MakeQuickForm(log);
        TestControls(*form).ClearButton->click();
        for (const char* line : {
                 "StrCopy_RTL_IA32\t0\tPassed",
                 "StrCopy_TQZ_IA32_8_a\t0\tFailed",
                 "StrCopy_RTL_IA32\t0\t79\t128\t168\t375",
                 "StrCopy_TQZ_IA32_8_a\t0\t11\t21\t31\t63",
             })
            form->PaneLines().Add(line);
        TChartWindow* window = OpenChart(*form);
        const std::vector<TChartGroup>& groups = window->Groups();
        QCOMPARE(groups.size(), std::size_t(2));
        QVERIFY(!groups[0].Bars[0].Failed); // RTL
        QVERIFY(groups[1].Bars[0].Failed);  // TQZ_IA32_8_a: drawn with its scores, in grey
        QAbstractBarSeries* series = BarSeries(*window);
        // Categories: gap, RTL, gap, TQZ_IA32_8_a, gap.
        for (QBarSet* set : series->barSets()) {
            QVERIFY(set->isBarSelected(3));
            QVERIFY(!set->isBarSelected(1));
        }
        auto* axis =
            qobject_cast<QBarCategoryAxis*>(window->Chart()->axes(Qt::Horizontal).value(0));
        QVERIFY2(axis->categories().value(3).contains("Failed"),
                 qPrintable(axis->categories().value(3)));
    }

    void opensARankingWithWhiskersAndGoesBackToThePane() {
        THookLog log;
        auto form = MakeQuickForm(log);
        TestControls(*form).ClearButton->click();
        form->PaneLines().Add("StrCopy_RTL_IA32\t0\t79\t128\t168\t375");
        TChartWindow* window = OpenChart(*form);
        QVERIFY(window->OpenRankingAction());
        QCOMPARE(window->OpenRankingAction()->text(), QStringLiteral("Open ranking\u2026"));

        std::string error;
        QVERIFY(!window->OpenRanking(MERIDIAN_REPORT_TEST_DATA "/missing.json", error));
        QVERIFY(!error.empty());
        QVERIFY(!window->ShowsRanking());

        const QFont paneTitle = window->Chart()->titleFont();
        const QFont paneLegend = window->Chart()->legend()->font();
        QVERIFY2(window->OpenRanking(MERIDIAN_REPORT_TEST_DATA "/rank/rank_alpha.json", error),
                 error.c_str());
        QCOMPARE(window->Chart()->titleFont().pixelSize(), 14);
        QVERIFY(window->ShowsRanking());
        // Five ranked entries, each with its interval; the failed one drawn without a whisker.
        QCOMPARE(ChartWhiskerCount(*window->Chart()), 5);
        auto* names = qobject_cast<QBarCategoryAxis*>(window->Chart()->axes(Qt::Vertical).value(0));
        QVERIFY(names);
        QVERIFY(names->categories().join(",").contains("Nux_IA32_1_b (Failed)"));
        // Fastest first from the top (the axis lists its categories from the bottom up), by the
        // fixture's ratios TQZ 0.620, KY 0.645, Wep 0.710, RTL 1.000, RVM 1.400; the failed
        // entry last, with its reason at its place; each row as high as in the report's image,
        // the view scrolling when the window is lower.
        QCOMPARE(names->categories(),
                 QStringList({"Nux_IA32_1_b (Failed)", "RVM_IA32_1_a", "RTL_IA32", "Wep_Pas_1_d",
                              "KY_IA32_5_c", "TQZ_IA32_8_a"}));
        bool reason = false;
        for (const TChartBarText& text : ChartBarTexts(*window->Chart()))
            reason = reason || text.Text == QStringLiteral("Failed: Validate16: reads past the "
                                                           "terminator at a page end");
        QVERIFY(reason);
        QCOMPARE(window->View()->minimumHeight(), RelativeChartSize(6, 1).height());
        // Pane changes do not replace the ranking; following the pane again does.
        form->PaneLines().Add("StrCopy_RVM_IA32_1_a\tC\t96\t157\t101\t354");
        window->Refresh();
        QCOMPARE(ChartWhiskerCount(*window->Chart()), 5);
        window->FollowPane();
        QVERIFY(!window->ShowsRanking());
        QCOMPARE(window->View()->minimumHeight(), 0);
        // The pane's chart keeps its own fonts.
        QCOMPARE(window->Chart()->titleFont(), paneTitle);
        QCOMPARE(window->Chart()->legend()->font(), paneLegend);
        QCOMPARE(ChartWhiskerCount(*window->Chart()), 0);
        QCOMPARE(ChartBarCount(*window->Chart()), 2);
    }

    void showsTheValuesOfTheBarUnderThePointer() {
        THookLog log;
        auto form = MakeQuickForm(log);
        TestControls(*form).ClearButton->click();
        form->PaneLines().Add("StrCopy_RTL_IA32\t0\t79\t128\t168\t375");
        TChartWindow* window = OpenChart(*form);
        QAbstractBarSeries* series = BarSeries(*window);
        emit series->hovered(true, 1, series->barSets()[1]);
        const QString tip = QToolTip::text();
        QVERIFY2(tip.contains("StrCopy_RTL_IA32"), qPrintable(tip));
        for (const char* value : {"Sub1 79", "Sub2 128", "Sub3 168", "Bench 375"})
            QVERIFY2(tip.contains(value), qPrintable(tip));
    }

    void followsThePaneWhileBenchmarkAllRuns() {
        TWorkingDirectory cwd;
        THookLog log;
        auto form = MakeQuickForm(log);
        TestControls(*form).ClearButton->click();
        TChartWindow* window = OpenChart(*form);
        std::vector<int> seen; // the bars drawn when measurement k starts
        auto measure = form->Hooks.MeasureCurrentCandidate;
        form->Hooks.MeasureCurrentCandidate = [&] {
            // Counted before the quick hook runs, so the entry about to be measured is not
            // included: the first call sees 0 bars, the second 1.
            seen.push_back(ChartBarCount(*window->Chart()));
            return measure();
        };
        TestControls(*form).BenchmarkAllButton->click();
        // The last line has no next entry to let events through for it, so the test does that
        // before the final count.
        QCoreApplication::processEvents();
        QCOMPARE(static_cast<int>(seen.size()), CatalogueCount);
        // Each entry lets events through before it is measured: by then the chart shows every
        // line measured so far.
        for (int k = 0; k < CatalogueCount; ++k)
            QCOMPARE(seen[k], k);
        QCOMPARE(ChartBarCount(*window->Chart()), CatalogueCount);

        // The axis names the bars as they stand now, from the first category to the last,
        // although the pane's order changed with every entry.
        auto* axis =
            qobject_cast<QBarCategoryAxis*>(window->Chart()->axes(Qt::Horizontal).value(0));
        QVERIFY(axis);
        const QStringList categories = axis->categories();
        QCOMPARE(axis->min(), categories.first());
        QCOMPARE(axis->max(), categories.last());
        const std::string first = window->Groups().front().Bars.front().Name;
        // substr(8) cuts off the eight characters of StrCopy_, which the axis leaves out, so
        // StrCopy_RTL_IA32 reads RTL_IA32. Category 1 is the first bar, after the leading gap.
        QCOMPARE(categories.value(1), QString::fromStdString(first.substr(8)));
    }

    void openingAndClosingChangesNothingElse() {
        THookLog log;
        auto form = MakeQuickForm(log);
        form->show();
        TestControls(*form).ClearButton->click();
        form->PaneLines().Add("StrCopy_RTL_IA32\t0\t79\t128\t168\t375");
        QCoreApplication::processEvents();
        const auto places = ChildGeometries(*form);
        const auto lines = form->PaneLines().Lines();
        const QString shown = TestControls(*form).ReportRichEdit->ShownText();
        const QString title = form->windowTitle();

        TChartWindow* window = OpenChart(*form);
        QVERIFY(window->isVisible());
        // A window of its own that belongs to the main window: it goes when the program ends
        // and does not keep the program alive once the main window is closed.
        QVERIFY(window->isWindow());
        QCOMPARE(window->parentWidget(), form.get());
        QCOMPARE(ChildGeometries(*form), places);
        window->close();
        QCoreApplication::processEvents();
        QVERIFY(!window->isVisible());
        QVERIFY(form->isVisible());
        QCOMPARE(ChildGeometries(*form), places);
        QCOMPARE(form->PaneLines().Lines(), lines);
        QCOMPARE(TestControls(*form).ReportRichEdit->ShownText(), shown);
        QCOMPARE(form->windowTitle(), title);
        QCOMPARE(log.Measurements, 0);

        // Opened again, it is the same window, drawn afresh from the pane.
        form->PaneLines().Add("StrCopy_RVM_IA32_1_a\tC\t96\t157\t101\t354");
        QCOMPARE(OpenChart(*form), window);
        QCOMPARE(ChartBarCount(*window->Chart()), 2);
    }
};

MERIDIAN_QTEST_MAIN(ChartWindowTest)
#include "ChartWindowTest.moc"
