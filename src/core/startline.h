#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>

// One line of the clock's printer output, read on its own.
struct PrinterLine {
    enum class Kind { Other, IdealTime, Start, Difference };
    Kind kind = Kind::Other;
    int startNumber = 0; // Start
    // The time as printed for IdealTime and Start; for Difference the sign and the number
    // without the blanks between them ("+1.3").
    QString value;
};

// "IDEAL TIME  11:00:30.00", "START  27   11:01:01.32" and "DIFF             + 1.3" in every
// precision; surrounding blanks do not matter, anything else makes the line Other.
PrinterLine ReadPrinterLine(const QByteArray &line);

// A start as the clock printed it, with the ideal time printed just before it and the
// difference just after it, where there were such lines.
struct StartLines {
    int startNumber = 0;
    QString clockTime;
    QString idealTime;
    QString difference;
};

// A start as the session reports it: the lines read, and when the start line ended (UTC
// milliseconds since 1970, the moment its chunk was read). A start fetched from the clock's
// memory was printed on request, maybe long after it was made: its time says nothing of the
// clock's time at its reception.
struct StartRecord {
    qint64 receivedMs = 0;
    StartLines lines;
    bool fetched = false;
};

// Finds start lines in received chunks, however the lines are cut into chunks. A line ends at
// CR or LF; the answer bytes (ACK, NAK, CAN, 0xFF) are not part of any line; any other control
// byte makes its line no start line, and so does a line over 256 bytes; empty lines are
// stepped over. Times must be times of day (hours to 23, minutes and seconds to 59).
// An ideal-time line counts for the next line only if that is a start, a difference line only
// when it is the first line after a start.
class StartLineReader {
public:
    struct Found {
        enum class Kind { Start, Difference };
        Kind kind = Kind::Start;
        StartLines start;   // Start: complete with its ideal time, without a difference yet
        QString difference; // Difference: belongs to the last start found
    };

    QList<Found> feed(const QByteArray &chunk);
    // The port went away: a line not yet ended is not a line, and nothing attaches across.
    void lineLost();

private:
    void lineEnded(QList<Found> &found);

    QByteArray m_line;
    bool m_overlong = false;
    QString m_idealTime;
    bool m_afterStart = false;
};

// How soon a start line could be complete, for a reader that would rather not look at every
// byte the moment it comes: follows the line being received (by the same rules as
// StartLineReader) and tells the fewest further bytes after which a start line could have
// ended. 16 at the beginning of a line ("START 1 1:00:00" and its line end), 1 when the line
// so far is a whole start line, 17 when it can be no start line (its end and a whole one).
class StartLineHorizon {
public:
    void feed(const QByteArray &chunk);
    void lineLost();
    int bytesBeforeAStartCanEnd() const;

private:
    QByteArray m_line;
    bool m_overlong = false;
};

Q_DECLARE_METATYPE(StartRecord)
