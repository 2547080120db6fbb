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

// The colour of bars of entries that failed.
extern const char* const FailedBarColour;

// One machine's Bench of every entry relative to its baseline on that machine; NaN where the
// machine has no value for the entry, NaN bounds where the ratio has no interval.
struct TRelativeSeries {
    std::string Machine;
    std::vector<double> Ratios;    // one per entry, in the order of the entries
    std::vector<double> Low, High; // the 95 % interval per entry (empty: none at all)
    std::vector<bool> Failed;      // per entry: failed on this machine (empty: none failed)
};

// Replaces what Chart shows by one horizontal bar per entry and machine, the machines' bars of
// an entry side by side, with a legend of the machines; each interval as a whisker across its
// bar, a dashed line at 1.0, failed entries' bars grey. AxisTitle names what the ratio is
// relative to.
void FillRelativeChart(QChart& Chart, const std::vector<std::string>& Entries,
                       const std::vector<TRelativeSeries>& Series, const QString& Title,
                       const QString& AxisTitle);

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
