// The report pane: a read-only plain-text view of the pane's lines (TPaneLines). The lines
// are the truth; the view shows line i as its text block i.
//
// The analysis sorts the model by exchanging one pair of lines at a time, hundreds of times per
// measurement, and laying out text for each exchange would cost far more than the analysis
// itself. So a change only marks the view out of date; Sync brings it up to date in one edit of
// the range between the unchanged head and tail. It runs when the window is repainted during a
// run (the owner calls it) and, for anything else, once the event loop runs again.
#pragma once

#include "bench/pane/PaneLines.h"

#include <QPlainTextEdit>

#include <map>
#include <string>
#include <vector>

class TPaneView : public QPlainTextEdit {
public:
    explicit TPaneView(QWidget* Parent = nullptr);
    ~TPaneView() override;

    TPaneLines& Lines() { return FLines; }
    const TPaneLines& Lines() const { return FLines; }

    // Shows the model as it is now.
    void Sync();

    // Tab stops at these distances in points from the left edge of the text, converted to
    // pixels at the screen's logical resolution.
    void SetTabStopsInPoints(const std::vector<double>& Points);

    // While on, every appended line is also written to standard output, so that a terminal
    // follows an unattended run.
    void SetEchoToStandardOutput(bool Echo) { FEcho = Echo; }

    // The text the view shows once it is up to date, for checks against the model.
    QString ShownText();

    // Why the line Line failed, shown as the tooltip of every line of that text; the line
    // itself stays as it is. Reasons are kept for own routines only: a catalogue entry's failed
    // measurement keeps its message to itself.
    void SetLineReason(const std::string& Line, const std::string& Reason);
    // The reason of the line at Position of the viewport, or an empty text.
    QString ReasonAt(const QPoint& Position);

protected:
    bool viewportEvent(QEvent* Event) override;

private:
    void Changed(const TPaneLinesChange& Change);

    TPaneLines FLines;
    std::vector<std::string> FShown; // the lines the document holds
    bool FOutOfDate = false;
    bool FSyncPosted = false;
    bool FEcho = false;
    std::map<std::string, std::string> FReasons; // line text -> why it failed
};
