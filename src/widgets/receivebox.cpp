#include "receivebox.h"

#include "boxtext.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

namespace {
// Text reaches the box at most this late; the status label is not delayed.
constexpr int FlushMs = 10;
// Received lines per paragraph of the box's document (see WithSoftLineBreaks).
constexpr int LinesPerParagraph = 64;
} // namespace

ReceiveBox::ReceiveBox(QWidget *parent)
    : QPlainTextEdit(parent)
    , m_flush(new QTimer(this)) {
    m_flush->setSingleShot(true);
    m_flush->setInterval(FlushMs);
    connect(m_flush, &QTimer::timeout, this, &ReceiveBox::flushTimeout);
}

void ReceiveBox::appendReceived(const QString &text) {
    // A pending flush is what counts, not text: an empty chunk still replaces the selection.
    m_pending += text;
    if (!m_flush->isActive())
        m_flush->start();
}

void ReceiveBox::clearReceived() {
    m_flush->stop();
    m_pending.clear();
    clear();
}

void ReceiveBox::flushTimeout() {
    insertPlainText(WithSoftLineBreaks(m_pending, m_linesInParagraph, LinesPerParagraph));
    m_pending.clear();
    trim();
    ensureCursorVisible();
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
