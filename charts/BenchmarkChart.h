// The benchmark charts, drawn with Qt Charts. The window and the report program both draw
// through these functions, so a chart looks the same on screen and in a file.
#pragma once

#include "ChartBars.h"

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

// One machine's Bench of every entry relative to the reference routine on that machine; NaN
// where the machine has no value for the entry.
struct TRelativeSeries {
    std::string Machine;
    std::vector<double> Ratios; // one per entry, in the order of the entries
};

// Replaces what Chart shows by one horizontal bar per entry and machine, the machines' bars
// of an entry side by side, with a legend of the machines.
void FillRelativeChart(QChart& Chart, const std::vector<std::string>& Entries,
                       const std::vector<TRelativeSeries>& Series, const QString& Title);

// The number of bars with a value that Chart shows: one per category of a stacked series, one
// per value of any other bar series (a test's view of what was drawn).
int ChartBarCount(const QChart& Chart);

// Renders Chart at Size into a PNG or SVG image (by the file name's ending) and returns its
// bytes; an unknown ending or a failed rendering gives an empty result and sets Error.
QByteArray RenderChart(QChart& Chart, const QString& FileName, QSize Size, QString& Error);
