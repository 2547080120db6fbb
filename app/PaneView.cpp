/*
 * Mirrors the model's lines into a text document with as small an edit as possible. A change to
 * FLines arrives in Changed, which queues one Sync for any number of changes; Sync compares FShown
 * with the model and rewrites only the stretch that differs. ShownText and ReasonAt call Sync
 * before they read the document. Only Sync may alter the text, since its block numbers are right
 * only while FShown matches the document.
 */
#include "app/PaneView.h"

#include "results/StandardOutputEcho.h"

#include <QHelpEvent>
#include <QMetaObject>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <QToolTip>

#include <algorithm>

namespace {

// Latin-1 turns each byte into one character, so toLatin1 in ReasonAt gets back the bytes under
// which SetLineReason stored the line.
QString Shown(const std::string& Line) {
    return QString::fromLatin1(Line.data(), Line.size());
}

QString Joined(const std::vector<std::string>& Lines, std::size_t From, std::size_t To) {
    QString text;
    for (std::size_t i = From; i < To; ++i) {
        if (i > From)
            text += QLatin1Char('\n');
        text += Shown(Lines[i]);
    }
    return text;
}

} // namespace

TPaneView::TPaneView(QWidget* Parent) : QPlainTextEdit(Parent) {
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FLines.SetOnChange([this](const TPaneLinesChange& Change) { Changed(Change); });
}

TPaneView::~TPaneView() {
    // The callback holds this, so it is taken out before the view is torn down.
    FLines.SetOnChange({});
}

void TPaneView::SetTabStopsInPoints(const std::vector<double>& Points) {
    // A point is 1/72 inch: at 96 dpi a stop at 72 points lands at pixel 96.
    const double pixelsPerPoint = logicalDpiX() / 72.0;
    QList<QTextOption::Tab> tabs;
    for (double point : Points)
        tabs.append(QTextOption::Tab(point * pixelsPerPoint, QTextOption::LeftTab));
    QTextOption option = document()->defaultTextOption();
    option.setTabs(tabs);
    document()->setDefaultTextOption(option);
}

QString TPaneView::ShownText() {
    Sync();
    return toPlainText();
}

void TPaneView::SetLineReason(const std::string& Line, const std::string& Reason) {
    FReasons[Line] = Reason;
}

QString TPaneView::ReasonAt(const QPoint& Position) {
    Sync();
    const QTextBlock block = cursorForPosition(Position).block();
    if (!block.isValid())
        return QString();
    // Only a point on the line's own text, not the empty space beside or below it.
    const QRectF area = blockBoundingGeometry(block).translated(contentOffset());
    if (!area.contains(Position))
        return QString();
    const auto reason = FReasons.find(block.text().toLatin1().toStdString());
    return reason == FReasons.end() ? QString() : QString::fromLocal8Bit(reason->second.c_str());
}

bool TPaneView::viewportEvent(QEvent* Event) {
    if (Event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(Event);
        const QString reason = ReasonAt(help->pos());
        if (reason.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), reason, viewport());
        return true;
    }
    return QPlainTextEdit::viewportEvent(Event);
}

void TPaneView::Changed(const TPaneLinesChange& Change) {
    // Echoed here and not in Sync, which sees only the net result of many changes.
    if (Change.Kind == TPaneLinesChange::lcAdded && FEcho) {
        EchoToStandardOutput(FLines.Get(Change.Index1));
    }
    FOutOfDate = true;
    if (!FSyncPosted) {
        FSyncPosted = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before Sync, so that a change arriving from then on posts a call of its
                // own. If Sync has already run directly, FOutOfDate is false and this queued call
                // does nothing.
                FSyncPosted = false;
                Sync();
            },
            Qt::QueuedConnection);
    }
}

void TPaneView::Sync() {
    if (!FOutOfDate)
        return;
    FOutOfDate = false;
    const std::vector<std::string>& model = FLines.Lines();
    const std::size_t shown = FShown.size();
    const std::size_t wanted = model.size();
    // An empty document still has one block, so blocks and lines do not match at zero lines; the
    // whole text is set instead of edited.
    if (shown == 0 || wanted == 0) {
        setPlainText(Joined(model, 0, wanted));
        FShown = model;
        return;
    }

    // Lines [head, shown - tail) of the document become lines [head, wanted - tail) of the model.
    std::size_t head = 0;
    while (head < shown && head < wanted && FShown[head] == model[head])
        ++head;
    std::size_t tail = 0;
    // The tail may not reach into the head, or a repeated line would count twice. From A A to A A
    // A the head takes 2 lines, the tail is limited to 2 - 2 = 0, and one line is added at the
    // end.
    while (tail < std::min(shown, wanted) - head &&
           FShown[shown - 1 - tail] == model[wanted - 1 - tail])
        ++tail;
    const std::size_t oldCount = shown - head - tail;
    const std::size_t newCount = wanted - head - tail;
    if (oldCount == 0 && newCount == 0)
        return;

    QTextDocument* doc = document();
    QTextCursor cursor(doc);
    const QString text = Joined(model, head, head + newCount);
    if (oldCount > 0 && newCount > 0) {
        const QTextBlock last = doc->findBlockByNumber(static_cast<int>(head + oldCount - 1));
        cursor.setPosition(doc->findBlockByNumber(static_cast<int>(head)).position());
        cursor.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
        cursor.insertText(text);
    } else if (oldCount == 0) {
        // In front of a remaining line the new text brings the break behind it. At the end the
        // break goes first, because the last block has none to follow.
        if (head < shown) {
            cursor.setPosition(doc->findBlockByNumber(static_cast<int>(head)).position());
            cursor.insertText(text + QLatin1Char('\n'));
        } else {
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(QLatin1Char('\n') + text);
        }
    } else if (head + oldCount < shown) {
        // Whole lines go, each with the line break behind it.
        cursor.setPosition(doc->findBlockByNumber(static_cast<int>(head)).position());
        cursor.setPosition(doc->findBlockByNumber(static_cast<int>(head + oldCount)).position(),
                           QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    } else {
        // The last lines go, with the line break in front of them.
        const QTextBlock before = doc->findBlockByNumber(static_cast<int>(head - 1));
        // Block head - 1 exists: here the model has exactly head lines, and an empty model was
        // dealt with above.
        cursor.setPosition(before.position() + before.length() - 1);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    FShown = model;
    // Lines added at the end are the news of a run: keep them in sight.
    if (tail == 0 && wanted > shown)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}
