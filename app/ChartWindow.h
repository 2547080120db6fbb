// The chart window: the benchmark lines of the report pane as stacked bars, one group per
// routine. It follows the pane while runs add lines, and closing it only hides it. Its "Open
// ranking…" action shows a ranking's JSON (meridian_cli rank or compare) instead: each entry's
// Bench relative to the baseline with the 95 % interval as a whisker, until "Follow the pane"
// goes back.
#pragma once

#include "charts/ChartBars.h"

#include <QWidget>

#include <string>
#include <vector>

class QChart;
class QChartView;
class QToolButton;
class TMainForm;

// The bars of the pane's benchmark lines, in the pane's order; lines without six fields are left
// out. A failed benchmark line gives a bar without scores marked Failed, and so does every bar of
// an entry that the pane holds a Failed validation line of.
std::vector<TChartBar> ChartBarsOfLines(const std::vector<std::string>& Lines);

class QAction;

class TChartWindow : public QWidget {
public:
    explicit TChartWindow(TMainForm& Form);

    // Draws the pane's lines now (also while hidden), unless a ranking is shown.
    void Refresh();

    // Shows the ranking in FileName; false with the reason in Error when it holds none (the
    // chart then stays as it was).
    bool OpenRanking(const std::string& FileName, std::string& Error);
    // Back to the pane's lines.
    void FollowPane();
    bool ShowsRanking() const { return FShowsRanking; }
    QAction* OpenRankingAction() const { return FOpenRanking; }

    QChart* Chart() const { return FChart; }
    QChartView* View() const { return FView; }
    // The groups drawn last.
    const std::vector<TChartGroup>& Groups() const { return FGroups; }

protected:
    void showEvent(QShowEvent* Event) override;

private:
    // Pane changes arrive in bursts (a sort exchanges lines hundreds of times); they are drawn
    // once, when events are processed next.
    void ScheduleRefresh();

    TMainForm& FForm;
    QChart* FChart;
    QChartView* FView;
    std::vector<TChartGroup> FGroups;
    std::vector<std::string> FDrawnLines;
    bool FRefreshPosted = false;
    bool FShowsRanking = false;
    QAction* FOpenRanking;
    QAction* FFollowPane;
};

// Puts the chart's speed button beside the Save button (same size, its own picture and tool
// tip); a click opens the chart window, or brings it to the front.
QToolButton* AddChartSpeedButton(TMainForm& Form);

// The form's chart window, once the button has opened it; nullptr before.
TChartWindow* FindChartWindow(TMainForm& Form);
