#pragma once

#include <QTest>
#include <QWidget>

// Replaces the text of a value box the way the operator types it (the box's length limit
// applies).
inline void TypeInto(QWidget *box, const QString &text) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
}
