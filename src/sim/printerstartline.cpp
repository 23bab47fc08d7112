#include "printerstartline.h"

QString PrinterStartLine(int number, const QTime &time, int precisionCode) {
    const int decimals = precisionCode % 4 + 1;
    // Decimals are cut, not rounded, as a clock that counts in thousandths prints them.
    const QString thousandths = QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'));
    return QStringLiteral("START  %1   %2.%3")
        .arg(number, 2)
        .arg(time.toString(QStringLiteral("HH:mm:ss")), thousandths.left(decimals));
}
