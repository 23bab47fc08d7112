#pragma once

#include <QString>
#include <QTime>

// One start as the clock's printer records it: "START  27   11:01:01.32". The number stands
// right-aligned in two places; the time carries as many decimals as the precision code asks
// for (codes 0 and 4: tenths, 1 and 5: hundredths, 2 and 6: thousandths).
QString PrinterStartLine(int number, const QTime &time, int precisionCode);
