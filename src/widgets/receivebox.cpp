#include "receivebox.h"

#include "boxtext.h"
#include "timingbudget.h"
#include "widgetfonts.h"

#include <QPlainTextDocumentLayout>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include <utility>

namespace {
// Text shows within 50 ms of arriving (see TimingBudget): still at once to a person, and the
// box is drawn a fifth as often as every 10 ms. The status label is not delayed.
constexpr int FlushMs = TimingBudget::BoxFlushMs;
constexpr int FlushOnArrivalMs = TimingBudget::BoxClosingMs;
// Received lines per paragraph of the box's document (see WithSoftLineBreaks). Each insertion
// lays the paragraph it lands in out again, whole: a flood brings many lines at once and is
// best in long paragraphs, a trickle adds a few characters at a time and is best in a
// paragraph per line.
constexpr int LinesPerParagraph = 64;
constexpr int TrickleLinesPerParagraph = 1;
// Less than this in one batch is a trickle (9600 baud brings about 45 characters per batch).
constexpr qsizetype TrickleBatchCharacters = 1024;

} // namespace

// The box's document layout. Text added at the end of the document changes only the
// paragraphs it lands in, but the plain text layout has every view draw itself again, whole,
// whenever such a paragraph grows by a line (as received text does on every wrap): here only
// the paragraphs added to are drawn again. While the box inserts received text at the end, it
// draws no more than the text added itself (see ReceiveBox::drawAddedText), and the layout
// draws nothing of its own for it. Scrolling to keep the end in view moves what is drawn
// already and draws only what comes into view.
class ReceiveDocumentLayout : public QPlainTextDocumentLayout {
public:
    // More new paragraphs than this are a flood: the view is drawn whole.
    static constexpr int MostParagraphsDrawnAlone = 8;

    using QPlainTextDocumentLayout::QPlainTextDocumentLayout;

    // Text added at the end from now on is drawn by the view: true while it adds received text.
    void setAddedTextDrawnByView(bool byView) { m_addedByView = byView; }

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override {
        QTextDocument *doc = document();
        // The document counts a new paragraph's line as soon as the paragraph is in, before
        // this layout hears of it: a size taken here holds it already. The views learn of new
        // paragraphs by their count, as the plain text layout tells them.
        const int paragraphsBefore = std::exchange(m_paragraphs, doc->blockCount());
        const bool atEnd =
            charsRemoved == 0 && charsAdded > 0 && from + charsAdded >= doc->characterCount() - 1;
        if (!atEnd) {
            QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
            return;
        }
        const QSizeF sizeBefore = documentSize();
        {
            const QSignalBlocker quiet(this);
            QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
        }
        if (documentSize() != sizeBefore || doc->blockCount() != paragraphsBefore)
            emit documentSizeChanged(documentSize());
        if (m_addedByView)
            return;
        const QTextBlock first = doc->findBlock(from);
        if (doc->blockCount() - first.blockNumber() > MostParagraphsDrawnAlone) {
            // A flood: it fills the view anyway.
            requestUpdate();
            return;
        }
        for (QTextBlock block = first; block.isValid(); block = block.next())
            emit updateBlock(block);
    }

private:
    bool m_addedByView = false;
    // The document's paragraphs when the views were last told of a change.
    int m_paragraphs = 1;
};

ReceiveBox::ReceiveBox(QWidget *parent)
    : QPlainTextEdit(parent)
    , m_flush(new QTimer(this))
    , m_scrollBar(new ReceiveScrollBar(Qt::Vertical, this)) {
    auto *doc = new QTextDocument(this);
    m_layout = new ReceiveDocumentLayout(doc);
    doc->setDocumentLayout(m_layout);
    setDocument(doc);
    setVerticalScrollBar(m_scrollBar);
    m_flush->setSingleShot(true);
    m_flush->setInterval(FlushMs);
    // Only a line that fell quiet waits for it: it must not beat the reading that closes a
    // batch by a coarse timer's few milliseconds.
    m_flush->setTimerType(Qt::PreciseTimer);
    connect(m_flush, &QTimer::timeout, this, &ReceiveBox::flushTimeout);
}

// Received text is plain Latin text, for which shaping (ligatures, kerning) is only cosmetic and
// a fixed-pitch font has none: the box lays out every insertion's paragraph again, and skipping
// the shaping makes that a good deal cheaper.
void ReceiveBox::changeEvent(QEvent *event) {
    if (event->type() == QEvent::FontChange && !(font().styleStrategy() & FontStrategy)) {
        QFont unshaped = font();
        unshaped.setStyleStrategy(QFont::StyleStrategy(unshaped.styleStrategy() | FontStrategy));
        setFont(unshaped);
    }
    QPlainTextEdit::changeEvent(event);
}

void ReceiveBox::setFixedPitchPointSize(qreal pointSize) {
    m_fixedPitchPointSize = pointSize;
}

void ReceiveBox::takeFixedPitchFont() {
    if (m_fixedPitchPointSize <= 0)
        return;
    const qreal size = std::exchange(m_fixedPitchPointSize, 0);
    setFont(FixedPitchFont(size, false, FontStrategy));
}

void ReceiveBox::paintEvent(QPaintEvent *event) {
    QPlainTextEdit::paintEvent(event);
    // After this frame: the box is drawn again in its font at once.
    if (m_fixedPitchPointSize > 0)
        QTimer::singleShot(0, this, &ReceiveBox::takeFixedPitchFont);
}

void ReceiveBox::appendReceived(const QString &text) {
    takeFixedPitchFont();
    // A pending flush is what counts, not text: an empty chunk still replaces the selection.
    m_pending += text;
    if (!m_flush->isActive()) {
        m_flush->start();
        m_waiting.start();
    } else if (m_waiting.elapsed() >= FlushOnArrivalMs) {
        m_flush->stop();
        flushTimeout();
    }
}

void ReceiveBox::clearReceived() {
    m_flush->stop();
    m_pending.clear();
    clear();
}

void ReceiveBox::flushTimeout() {
    // Inserting moves the end on and then the view after it; the bar is drawn once, for where
    // they end up, and only if that looks different.
    m_scrollBar->holdDrawing();
    const int linesPerParagraph =
        m_pending.size() < TrickleBatchCharacters ? TrickleLinesPerParagraph : LinesPerParagraph;
    const QTextCursor caret = textCursor();
    const bool atEnd = !caret.hasSelection() && caret.atEnd();
    // A view at the end follows the text; one the operator scrolled away from it stays where
    // it is, for him to read.
    const bool following = !isVisible() || m_scrollBar->value() == m_scrollBar->maximum();
    const EndOfText end = atEnd ? endOfText() : EndOfText{};
    m_layout->setAddedTextDrawnByView(end.valid);
    insertPlainText(WithSoftLineBreaks(m_pending, m_boxText, linesPerParagraph));
    m_layout->setAddedTextDrawnByView(false);
    m_pending.clear();
    const bool trimmed = trim();
    if (following && atEnd)
        ensureCursorVisible();
    else if (following)
        m_scrollBar->setValue(m_scrollBar->maximum());
    if (trimmed)
        viewport()->update();
    else if (end.valid)
        drawAddedText(end);
    m_scrollBar->releaseDrawing();
}

// Where the text ends, in the last paragraph's layout: its last line and where on it.
ReceiveBox::EndOfText ReceiveBox::endOfText() const {
    EndOfText end;
    end.block = document()->lastBlock();
    const QTextLayout *layout = end.block.layout();
    if (!layout || layout->lineCount() == 0)
        return end; // not laid out: the layout draws it, as any change
    end.line = layout->lineCount() - 1;
    const QTextLine line = layout->lineAt(end.line);
    end.lineStart = line.textStart();
    end.position = end.block.length() - 1;
    end.x = line.cursorToX(end.position);
    end.valid = true;
    return end;
}

// Received text added at the end: what it covers is drawn, from where the text ended before,
// rather than the whole of every paragraph it went into (a trickle adds a few characters to a
// line the width of the box).
void ReceiveBox::drawAddedText(const EndOfText &end) {
    if (document()->blockCount() - end.block.blockNumber() >
        ReceiveDocumentLayout::MostParagraphsDrawnAlone) {
        // A flood: it fills the view anyway.
        viewport()->update();
        return;
    }
    const QPointF offset = contentOffset();
    const int bottom = viewport()->height();
    QRegion region;
    // What a line holds from `left` on; below the old end everything was empty.
    const auto add = [&region](const QTextLine &line, const QPointF &origin, qreal left) {
        const QRectF rect = line.naturalTextRect().translated(origin);
        region += QRectF(QPointF(left, rect.top()), QPointF(rect.right() + 2, rect.bottom()))
                      .toAlignedRect()
                      .adjusted(0, -1, 0, 1);
    };
    for (QTextBlock block = end.block; block.isValid(); block = block.next()) {
        const QRectF bounds = blockBoundingGeometry(block).translated(offset);
        if (bounds.top() > bottom)
            break;
        const QTextLayout *layout = block.layout();
        if (!layout || (block == end.block && end.line >= layout->lineCount())) {
            region += bounds.toAlignedRect();
            continue;
        }
        const QPointF origin = bounds.topLeft() + layout->position();
        int next = 0;
        if (block == end.block) {
            // A word that no longer fits moves on to the next line and takes its beginning
            // with it: such a line is drawn whole, from edge to edge.
            const QTextLine line = layout->lineAt(end.line);
            const bool lineKept = line.textStart() == end.lineStart &&
                                  line.textStart() + line.textLength() >= end.position;
            if (lineKept)
                add(line, origin, origin.x() + end.x - 1);
            else
                region +=
                    QRectF(bounds.left(), origin.y() + line.y(), bounds.width(), line.height())
                        .toAlignedRect()
                        .adjusted(0, -1, 0, 1);
            next = end.line + 1;
        }
        for (int n = next; n < layout->lineCount(); ++n)
            add(layout->lineAt(n), origin, bounds.left());
    }
    viewport()->update(region);
}

void ReceiveScrollBar::holdDrawing() {
    m_held = true;
}

void ReceiveScrollBar::releaseDrawing() {
    m_held = false;
    if (m_changedWhileHeld && currentLook() != m_drawn)
        QScrollBar::sliderChange(SliderValueChange);
    m_changedWhileHeld = false;
}

void ReceiveScrollBar::sliderChange(SliderChange change) {
    if (m_held && (change == SliderRangeChange || change == SliderValueChange)) {
        m_changedWhileHeld = true;
        return;
    }
    QScrollBar::sliderChange(change);
}

void ReceiveScrollBar::paintEvent(QPaintEvent *event) {
    m_drawn = currentLook();
    QScrollBar::paintEvent(event);
}

ReceiveScrollBar::Look ReceiveScrollBar::currentLook() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    Look look;
    look.handle =
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    look.atMinimum = value() == minimum();
    look.atMaximum = value() == maximum();
    return look;
}

// A clock (or a faulty line) that never stops talking must not fill the memory: past the
// limit the oldest whole lines go, cut back to three quarters of it so that trimming is rare.
bool ReceiveBox::trim() {
    QTextDocument *doc = document();
    const qsizetype count = doc->characterCount();
    if (count <= m_limit)
        return false;
    const qsizetype cut = count - m_limit * 3 / 4;
    qsizetype end = doc->findBlock(static_cast<int>(cut)).position();
    if (count - end > m_limit)
        end = cut; // one endless line: cut inside it
    QTextCursor cursor(doc);
    cursor.setPosition(static_cast<int>(end), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    return true;
}
