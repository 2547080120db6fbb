// The report pane: a read-only plain-text view of the report line model. The model is the
// truth; the view shows line i of the model as its text block i and follows every change
// without rebuilding the whole text, since the sort exchanges lines one pair at a time.
#pragma once

#include "ReportLines.h"

#include <QPlainTextEdit>

#include <vector>

class TReportView : public QPlainTextEdit {
  public:
    explicit TReportView(QWidget *Parent = nullptr);
    ~TReportView() override;

    TReportLines &Lines() { return FLines; }
    const TReportLines &Lines() const { return FLines; }

    // Tab stops at these distances in points from the left edge of the text, converted to
    // pixels at the screen's logical resolution.
    void SetTabStopsInPoints(const std::vector<double> &Points);

    // While on, every appended line is also written to standard output, so that a terminal
    // follows an unattended run.
    void SetEchoToStandardOutput(bool Echo) { FEcho = Echo; }

    // The text the view shows, for checks against the model.
    QString ShownText() const { return toPlainText(); }

  private:
    void Changed(const TReportLinesChange &Change);
    void ReplaceBlock(int Index);
    void ShowAll();

    TReportLines FLines;
    bool FEcho = false;
};
