#include "receivebox.h"

#include "boxtext.h"
#include "timingbudget.h"

#include <QPlainTextDocumentLayout>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

namespace {
// Text shows within 50 ms of arriving (see TimingBudget): still at once to a person, and the
// box is drawn a third as often as every 10 ms. The status label is not delayed.
constexpr int FlushMs = TimingBudget::BoxFlushMs;
constexpr int FlushOnArrivalMs = TimingBudget::BoxClosingMs;
// Received lines per paragraph of the box's document (see WithSoftLineBreaks). Each insertion
// lays the paragraph it lands in out again, whole: a flood brings many lines at once and is
// best in long paragraphs, a trickle adds a few characters at a time and is best in a
// paragraph per line.
constexpr int LinesPerParagraph = 64;
constexpr int TrickleLinesPerParagraph = 1;
// Less than this in one batch is a trickle (9600 baud brings about 30 characters per batch).
constexpr qsizetype TrickleBatchCharacters = 1024;

// The box's document layout. Text added at the end of the document changes only the
// paragraphs it lands in, but the plain text layout has every view draw itself again, whole,
// whenever such a paragraph grows by a line (as received text does on every wrap): here only
// the paragraphs added to are drawn again. Scrolling to keep the end in view moves what is
// drawn already and draws only what comes into view.
class ReceiveDocumentLayout : public QPlainTextDocumentLayout {
    static constexpr int MostParagraphsDrawnAlone = 8;

public:
    using QPlainTextDocumentLayout::QPlainTextDocumentLayout;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override {
        QTextDocument *doc = document();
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
        if (documentSize() != sizeBefore)
            emit documentSizeChanged(documentSize());
        const QTextBlock first = doc->findBlock(from);
        if (doc->blockCount() - first.blockNumber() > MostParagraphsDrawnAlone) {
            // A flood: it fills the view anyway.
            requestUpdate();
            return;
        }
        for (QTextBlock block = first; block.isValid(); block = block.next())
            emit updateBlock(block);
    }
};
} // namespace

ReceiveBox::ReceiveBox(QWidget *parent)
    : QPlainTextEdit(parent)
    , m_flush(new QTimer(this))
    , m_scrollBar(new ReceiveScrollBar(Qt::Vertical, this)) {
    auto *doc = new QTextDocument(this);
    doc->setDocumentLayout(new ReceiveDocumentLayout(doc));
    setDocument(doc);
    setVerticalScrollBar(m_scrollBar);
    m_flush->setSingleShot(true);
    m_flush->setInterval(FlushMs);
    connect(m_flush, &QTimer::timeout, this, &ReceiveBox::flushTimeout);
}

// Received text is plain Latin text, for which shaping (ligatures, kerning) is only cosmetic and
// a fixed-pitch font has none: the box lays out every insertion's paragraph again, and skipping
// the shaping makes that a good deal cheaper.
void ReceiveBox::changeEvent(QEvent *event) {
    if (event->type() == QEvent::FontChange &&
        !(font().styleStrategy() & QFont::PreferNoShaping)) {
        QFont unshaped = font();
        unshaped.setStyleStrategy(
            QFont::StyleStrategy(unshaped.styleStrategy() | QFont::PreferNoShaping));
        setFont(unshaped);
    }
    QPlainTextEdit::changeEvent(event);
}

void ReceiveBox::appendReceived(const QString &text) {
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
    insertPlainText(WithSoftLineBreaks(m_pending, m_boxText, linesPerParagraph));
    m_pending.clear();
    trim();
    ensureCursorVisible();
    m_scrollBar->releaseDrawing();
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
void ReceiveBox::trim() {
    QTextDocument *doc = document();
    const qsizetype count = doc->characterCount();
    if (count <= m_limit)
        return;
    const qsizetype cut = count - m_limit * 3 / 4;
    qsizetype end = doc->findBlock(static_cast<int>(cut)).position();
    if (count - end > m_limit)
        end = cut; // one endless line: cut inside it
    QTextCursor cursor(doc);
    cursor.setPosition(static_cast<int>(end), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}
