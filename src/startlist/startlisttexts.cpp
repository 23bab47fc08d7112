/*
 * Builds the translated texts of the start-times list: headings, one record's row, its source, the
 * sources of many records and the race day. Tr translates in the frmStartList context, so the
 * window's translation serves these texts too. The row's last cell and the sources summary both
 * come from StartSourceText, so they name a device alike.
 */
#include "startlisttexts.h"

#include <QCoreApplication>
#include <QDir>

namespace {
// The window's own words, so that one translation serves the window and the tool; marked for
// lupdate where they stand.
QString Tr(const char *text) {
    return QCoreApplication::translate("frmStartList", text);
}
} // namespace

QStringList StartListHeaders() {
    return {Tr(QT_TRANSLATE_NOOP("frmStartList", "Start number")),
            Tr(QT_TRANSLATE_NOOP("frmStartList", "Clock time")),
            Tr(QT_TRANSLATE_NOOP("frmStartList", "Ideal time")),
            Tr(QT_TRANSLATE_NOOP("frmStartList", "Difference")),
            Tr(QT_TRANSLATE_NOOP("frmStartList", "Received at (local time)")),
            Tr(QT_TRANSLATE_NOOP("frmStartList", "Source"))};
}

QStringList StartListCells(const JournalStart &start) {
    return {QString::number(start.startNumber),
            start.clockTime,
            start.idealTime,
            start.difference,
            start.receivedUtc.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
            StartSourceText(start.source)};
}

QString StartSourceText(const StartSource &source) {
    // An unset simulated flag gives "unknown"; a set one gives the device with native separators,
    // marked as simulated when true.
    if (!source.simulated)
        return Tr(QT_TRANSLATE_NOOP("frmStartList", "unknown"));
    const QString device = QDir::toNativeSeparators(source.device);
    return *source.simulated ? Tr(QT_TRANSLATE_NOOP("frmStartList", "%1 (simulated)")).arg(device)
                             : device;
}

QString ClockSourcesText(const QList<JournalStart> &starts) {
    QStringList devices;
    for (const JournalStart &start : starts) {
        if (!start.source.simulated)
            continue;
        const QString text = StartSourceText(start.source);
        // Records of unknown source are skipped and repeats are dropped by their finished text, so
        // "unknown" stands only when no record has a known source.
        if (!devices.contains(text))
            devices << text;
    }
    return devices.isEmpty() ? Tr(QT_TRANSLATE_NOOP("frmStartList", "unknown"))
                             : devices.join(QStringLiteral(", "));
}

QString RaceDayOrView(const QList<JournalStart> &starts, const QString &view) {
    if (starts.isEmpty())
        return view;
    const QDate day = starts.first().receivedUtc.toLocalTime().date();
    for (const JournalStart &start : starts) {
        // Any record received on another local day than the first record gives back view; an empty
        // list does too.
        if (start.receivedUtc.toLocalTime().date() != day)
            return view;
    }
    return day.toString(Qt::ISODate);
}
