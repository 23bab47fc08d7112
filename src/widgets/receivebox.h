#pragma once

#include "boxtext.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

class QTimer;
class ReceiveDocumentLayout;

// The receive box's scroll bar. While received text goes in, the bar is not drawn for every
// step of the range and the value, only once afterwards and only when it looks different:
// once the text is a few pages long, the handle sits at the bottom at its smallest size and
// does not move by a pixel as lines come in.
class ReceiveScrollBar : public QScrollBar {
    Q_OBJECT

public:
    using QScrollBar::QScrollBar;

    void holdDrawing();
    void releaseDrawing();

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // What decides how the bar is drawn and can change with its range or value: the handle,
    // and whether either end is reached (a style may show it on the arrows).
    struct Look {
        QRect handle;
        bool atMinimum = false;
        bool atMaximum = false;
        bool operator==(const Look &other) const {
            return handle == other.handle && atMinimum == other.atMinimum &&
                   atMaximum == other.atMaximum;
        }
        bool operator!=(const Look &other) const { return !(*this == other); }
    };
    Look currentLook() const;

    bool m_held = false;
    bool m_changedWhileHeld = false;
    // Never drawn yet: no real handle is an empty rectangle.
    Look m_drawn;
};

// The receive box: text from the clock is gathered for up to 31 ms and inserted at the caret
// in one go (a flood arrives in chunks of a few KiB, and the box takes them far faster
// together than one by one), replacing any selection, with the end kept in view while the
// caret is there. Past its limit the oldest lines go.
class ReceiveBox : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit ReceiveBox(QWidget *parent = nullptr);

    // Added to whatever font the box is given (see changeEvent); a font that has it already is
    // taken as it is.
    static constexpr QFont::StyleStrategy FontStrategy = QFont::PreferNoShaping;

    // The box's text in the fixed-pitch font of this size, given to the box when it is first
    // drawn or first gets text, whichever comes first: the empty box of a window's first frame
    // shows nothing of the font, and finding and loading it is a noticeable part of a start.
    void setFixedPitchPointSize(qreal pointSize);

    // Text for the box. Even an empty text replaces the selection when it is shown.
    void appendReceived(const QString &text);
    // Empties the box, text still waiting to be shown included.
    void clearReceived();

    // The box keeps at least this many characters; beyond it the oldest lines go.
    void setLimit(qsizetype characters) { m_limit = characters; }

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct EndOfText {
        bool valid = false;
        QTextBlock block;
        int line = 0;
        int lineStart = 0;
        int position = 0; // in the paragraph
        qreal x = 0;
    };

    void takeFixedPitchFont();
    void flushTimeout();
    // Whether old lines went.
    bool trim();
    EndOfText endOfText() const;
    void drawAddedText(const EndOfText &end);

    // Far above the 10 MB a day of racing could ever bring.
    qsizetype m_limit = 32 * 1024 * 1024;
    QString m_pending;
    BoxTextState m_boxText;
    QTimer *m_flush;
    ReceiveDocumentLayout *m_layout = nullptr;
    QElapsedTimer m_waiting; // since the oldest text not yet shown came
    ReceiveScrollBar *m_scrollBar;
    qreal m_fixedPitchPointSize = 0; // while not yet given to the box
};
