#pragma once

#include "startrecordscsv.h"

#include <QList>
#include <QString>
#include <QStringList>

// The texts of the start-times list, shared by the window and the printed list so that paper
// and screen say the same. Translated in the window's context.

// The list's column headings, in the list's order.
QStringList StartListHeaders();
// One start record's row, in the list's order: times as the clock sent them, the time received
// in local time.
QStringList StartListCells(const JournalStart &start);
// Where a record came from: its device, marked when simulated; "unknown" for an earlier journal.
QString StartSourceText(const StartSource &source);
// The devices of the records, each once in the order first seen; "unknown" when none is known.
QString ClockSourcesText(const QList<JournalStart> &starts);
// The race day when every record is of one local day (ISO date), else `view`.
QString RaceDayOrView(const QList<JournalStart> &starts, const QString &view);
