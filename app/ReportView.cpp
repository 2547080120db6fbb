/*
 * Keeps a text document in step with a list of report lines. The list calls Changed once it has
 * been altered, so the handlers read the new content from FLines. Small changes edit only the
 * blocks concerned; ShowAll rebuilds the text where no simple edit keeps one block per line.
 */
#include "ReportView.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

#include <cstdio>

namespace {

QString Shown(const std::string &Line) {
    return QString::fromLatin1(Line.data(), Line.size());
}

} // namespace

TReportView::TReportView(QWidget *Parent) : QPlainTextEdit(Parent) {
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FLines.SetOnChange([this](const TReportLinesChange &Change) { Changed(Change); });
}

TReportView::~TReportView() {
    // FLines is destroyed only after this body, so its callback into the view is taken away first.
    FLines.SetOnChange({});
}

void TReportView::SetTabStopsInPoints(const std::vector<double> &Points) {
    // A point is 1/72 inch: at 96 dots per inch a stop at 36 points lands on pixel 48.
    const double pixelsPerPoint = logicalDpiX() / 72.0;
    QList<QTextOption::Tab> tabs;
    for (double point : Points)
        tabs.append(QTextOption::Tab(point * pixelsPerPoint, QTextOption::LeftTab));
    QTextOption option = document()->defaultTextOption();
    option.setTabs(tabs);
    document()->setDefaultTextOption(option);
}

void TReportView::Changed(const TReportLinesChange &Change) {
    switch (Change.Kind) {
    case TReportLinesChange::lcAdded: {
        const std::string &line = FLines.Get(Change.Index1);
        if (FEcho) {
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
        }
        // An empty document already holds one empty block, so inserting a block for the first line
        // would leave a blank line above it. A line added before the end is also shown by a full
        // rebuild.
        if (Change.Index1 != FLines.Count() - 1 || FLines.Count() == 1) {
            ShowAll();
            break;
        }
        QTextCursor cursor(document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertBlock();
        cursor.insertText(Shown(line));
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        break;
    }
    case TReportLinesChange::lcDeleted: {
        if (FLines.Count() == 0) {
            ShowAll();
            break;
        }
        QTextBlock block = document()->findBlockByNumber(Change.Index1);
        QTextCursor cursor(block);
        // Take the block with one paragraph separator: the one after it, or, for the last
        // block, the one before it.
        if (block.next().isValid()) {
            cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        } else {
            // With the blocks "ab" and "cd", the last starts at 3 and has length 3, its separator
            // counted: the selection runs from 2 to 5 and takes the separator before it and "cd".
            cursor.setPosition(block.position() - 1);
            cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
        }
        cursor.removeSelectedText();
        break;
    }
    case TReportLinesChange::lcExchanged:
        ReplaceBlock(Change.Index1);
        ReplaceBlock(Change.Index2);
        break;
    case TReportLinesChange::lcCleared:
        ShowAll();
        break;
    }
}

void TReportView::ReplaceBlock(int Index) {
    QTextCursor cursor(document()->findBlockByNumber(Index));
    // The selection stops short of the block's separator, so the number of blocks, and with it the
    // index of the other lines, stays the same.
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(Shown(FLines.Get(Index)));
}

void TReportView::ShowAll() {
    QString text;
    for (int i = 0; i < FLines.Count(); ++i) {
        if (i > 0)
            text += QLatin1Char('\n');
        text += Shown(FLines.Get(i));
    }
    setPlainText(text);
}
