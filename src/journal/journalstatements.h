#pragma once

#include "startrecordscsv.h"

#include <QSqlQuery>
#include <QString>

#include <optional>

class QSqlDatabase;

// The prepared statements of a connection that records: every row's statement.
struct JournalStatements {
    explicit JournalStatements(const QSqlDatabase &db);
    bool prepare();

    QSqlQuery begin;
    QSqlQuery commit;
    QSqlQuery chunk;
    QSqlQuery frame;
    QSqlQuery answer;
    QSqlQuery port;
    QSqlQuery start;
    QSqlQuery findStart;
    QSqlQuery reprint;
    QSqlQuery difference;
};

// The columns a start record is read from, in a journal of any form: those an earlier form
// lacks are read as unknown.
struct JournalStartColumns {
    // Nothing when the file holds no start records that can be read.
    static std::optional<JournalStartColumns> Of(const QSqlDatabase &db);
    // The list of columns StartFromRow reads, for a SELECT.
    QString select;
    // Each record carries the number of its last change (change_seq).
    bool changeNumbered = false;
};

// A start record from a row of the list's columns: id, received_ms, start_number, clock_time,
// ideal_time, difference, printed, last_received_ms, device, simulated, clock_offset_ms,
// fetched.
JournalStart StartFromRow(const QSqlQuery &q);
