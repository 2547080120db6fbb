// The benchmark charts, drawn with Qt Charts. The window and the report program both draw
// through these functions, so a chart looks the same on screen and in a file.
#pragma once

#include "charts/ChartBars.h"
#include "tables/RelativeChartData.h"

#include <QSize>
#include <QString>

#include <cmath>
#include <string>
#include <vector>

class QChart;

// The colours of the three stacked scores, Sub1 at the bottom.
extern const char* const SubBenchmarkColours[3];

// Replaces what Chart shows by one stacked bar per copy (Sub1, Sub2, Sub3 from the bottom), the
// groups one after another with a gap before, between and after them, a legend of the three scores
// and the values of a bar as its tool tip while the pointer rests on it.
void FillStackedChart(QChart& Chart, const std::vector<TChartGroup>& Groups, const QString& Title);

// The colour of bars of entries that failed.
extern const char* const FailedBarColour;

// The colour of own routines' bars (entries that are not of the catalogue).
extern const char* const OwnBarColour;

// Replaces what Chart shows by one horizontal bar per entry and machine, Data's first entry at
// the top, the machines' bars of an entry side by side in colours of their own, with a legend of
// the machines (and of own routines, when there are any). Each interval is a whisker across its
// bar and each cell's text stands at the end of its bar (or of its whisker); a failed cell has
// no bar, only its text, and its entry's name says "(Failed)". A dashed line stands at 1.0.
// AxisTitle names what the ratio is relative to. Names and texts are 12 pixels high.
void FillRelativeChart(QChart& Chart, const TRelativeChartData& Data, const QString& Title,
                       const QString& AxisTitle);

// The size a chart of Entries entries on Machines machines is drawn at: a fixed width and a
// height that grows with the entries, every entry's row as high as in any other such chart.
QSize RelativeChartSize(int Entries, int Machines);

// The texts written at the bars' ends, each with the point (ratio, category) it starts from; the
// top entry's category is the highest.
struct TChartBarText {
    QString Text;
    double X, Y;
};
std::vector<TChartBarText> ChartBarTexts(const QChart& Chart);

// The number of whiskers (interval lines) Chart shows.
int ChartWhiskerCount(const QChart& Chart);

// A text of an input for a chart's title, labels and legend: decoded as UTF-8 where valid, else
// as Latin-1, control characters as U+FFFD, and markup escaped (Qt Charts takes labels as rich
// text).
QString ChartText(const std::string& Text);

// The number of bars with a value that Chart shows: one per category of a stacked series, one
// per value of any other bar series (a test's view of what was drawn).
int ChartBarCount(const QChart& Chart);

// Renders Chart at Size into a PNG or SVG image (by the file name's ending) and returns its
// bytes; an unknown ending or a failed rendering gives an empty result and sets Error. An SVG
// states its size for 96 dots per inch (the size in CSS pixels) and names a sans-serif font
// family after each font, so browsers without the font keep the look.
QByteArray RenderChart(QChart& Chart, const QString& FileName, QSize Size, QString& Error);
