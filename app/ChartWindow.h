// The chart window: the benchmark lines of the report pane as stacked bars, one group per
// routine. It follows the pane while runs add lines, and closing it only hides it.
#pragma once

#include "ChartBars.h"

#include <QWidget>

#include <string>
#include <vector>

class QChart;
class QChartView;
class QToolButton;
class TMainForm;

// The bars of the pane's benchmark lines, in the pane's order: lines without six fields, and
// failed lines, which carry no scores, are left out.
std::vector<TChartBar> ChartBarsOfLines(const std::vector<std::string>& Lines);

class TChartWindow : public QWidget {
public:
    explicit TChartWindow(TMainForm& Form);

    // Draws the pane's lines now (also while hidden).
    void Refresh();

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
};

// Puts the chart's speed button beside the Save button (same size, its own picture and tool
// tip); a click opens the chart window, or brings it to the front.
QToolButton* AddChartSpeedButton(TMainForm& Form);

// The form's chart window, once the button has opened it; nullptr before.
TChartWindow* FindChartWindow(TMainForm& Form);
