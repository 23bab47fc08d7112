/*
 * Checks WithSoftLineBreaks. It turns each received line end into a line separator, and it turns a
 * line end into a paragraph separator instead after every given number of lines, or after every
 * LongestBoxLine characters of one line. It keeps these counts in a BoxTextState carried from one
 * call to the next.
 */
#include "boxtext.h"

#include <QTest>

class TestBoxText : public QObject {
    Q_OBJECT

private slots:
    void lineEnds_data();
    void lineEnds();
    void paragraphEveryNLinesAcrossCalls();
    void endlessLineInBoundedParagraphs();
};

void TestBoxText::lineEnds_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    const QString ls(QChar::LineSeparator);
    QTest::newRow("cr_lf_is_one_end") << "A\r\nB"
                                      << "A" + ls + "B";
    QTest::newRow("cr_lf_lf_leaves_empty_line") << "A\r\n\nB"
                                                << "A" + ls + ls + "B";
    QTest::newRow("lone_lf") << "A\nB"
                             << "A" + ls + "B";
    QTest::newRow("lone_cr") << "A\rB"
                             << "A" + ls + "B";
    QTest::newRow("ends_with_cr_lf") << "START  1\r\n"
                                     << "START  1" + ls;
    QTest::newRow("no_line_end") << "START  27"
                                 << "START  27";
}

void TestBoxText::lineEnds() {
    QFETCH(QString, text);
    QFETCH(QString, stored);
    BoxTextState state;
    // The limit is one paragraph every 64 lines, more than any row here has, so only line
    // separators appear. CR LF counts as one end, and a lone CR or a lone LF counts as one too.
    QCOMPARE(WithSoftLineBreaks(text, state, 64), stored);
}

void TestBoxText::paragraphEveryNLinesAcrossCalls() {
    // The count goes on from one received batch to the next.
    BoxTextState state;
    QString stored = WithSoftLineBreaks("1\r\n2\r\n", state, 3);
    stored += WithSoftLineBreaks("3\r\n4\r\n5\r\n6\r\n", state, 3);
    const QChar ls(QChar::LineSeparator);
    const QChar ps(QChar::ParagraphSeparator);
    QCOMPARE(stored, QString("1") + ls + "2" + ls + "3" + ps + "4" + ls + "5" + ls + "6" + ps);
    QCOMPARE(state.linesInParagraph, 0);
}

void TestBoxText::endlessLineInBoundedParagraphs() {
    // A line without end, given in pieces: a paragraph break after every LongestBoxLine
    // characters, counted across calls; a line end starts the count again.
    BoxTextState state;
    const QString piece(LongestBoxLine / 2 + 1, QLatin1Char('x'));
    QString stored;
    for (int i = 0; i < 4; ++i)
        stored += WithSoftLineBreaks(piece, state, 64);
    stored += WithSoftLineBreaks(QStringLiteral("\r\n") + QString(LongestBoxLine, 'y'), state, 64);
    const QStringList paragraphs = stored.split(QChar::ParagraphSeparator);
    QCOMPARE(paragraphs.size(), 3);
    QCOMPARE(paragraphs.at(0).size(), LongestBoxLine);
    QCOMPARE(paragraphs.at(1).size(), LongestBoxLine);
    // The y line holds exactly LongestBoxLine characters yet adds no break: with three paragraphs
    // expected, a break comes only once a further character of the same line arrives. The x line
    // runs past 2 × LongestBoxLine because each piece is over half of it, and the surplus opens
    // the third paragraph.
    QCOMPARE(paragraphs.at(2), QString(4 * piece.size() - 2 * LongestBoxLine, 'x') +
                                   QChar::LineSeparator + QString(LongestBoxLine, 'y'));
}

QTEST_APPLESS_MAIN(TestBoxText)
#include "tst_boxtext.moc"
