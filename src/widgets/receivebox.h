#pragma once

#include <QPlainTextEdit>

class QTimer;

// The receive box: text from the clock is gathered for up to 10 ms and inserted at the caret
// in one go (a flood arrives in chunks of a few KiB, and the box takes them far faster
// together than one by one), replacing any selection, with the end kept in view while the
// caret is there. Past its limit the oldest lines go.
class ReceiveBox : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit ReceiveBox(QWidget *parent = nullptr);

    // Text for the box. Even an empty text replaces the selection when it is shown.
    void appendReceived(const QString &text);
    // Empties the box, text still waiting to be shown included.
    void clearReceived();

    // The box keeps at least this many characters; beyond it the oldest lines go.
    void setLimit(qsizetype characters) { m_limit = characters; }

private:
    void flushTimeout();
    void trim();

    // Far above the 10 MB a day of racing could ever bring.
    qsizetype m_limit = 32 * 1024 * 1024;
    QString m_pending;
    int m_linesInParagraph = 0;
    QTimer *m_flush;
};
