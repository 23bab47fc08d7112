#pragma once

#include "startrecordscsv.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QHash>
#include <QList>
#include <QStringList>

#include <functional>

// The start records the list holds, in the order received (by their journal id), and the rows
// it shows of them: those its filter lets through, sorted by a column. Sorted as the list has
// always sorted: numbers and times received by value, an absent value before any other, text
// otherwise; equal rows in the order received. A record added or changed costs a search in the
// rows, not a pass over them, so that a season of records follows a race as one day does.
// Read from the race database, the rows begin with each start's station (a column of its own
// before the others). Belongs to the window's thread.
class StartListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // What a column shows; the columns are in this order, after the station where it is shown.
    enum Column {
        StartNumber,
        ClockTime,
        IdealTime,
        Difference,
        ReceivedAt,
        Source,
        Station,
        ColumnCount
    };
    using Filter = std::function<bool(const JournalStart &)>;

    // What a merge brought.
    struct Merged {
        // The new records now shown, in the order received.
        QList<const JournalStart *> shownAdded;
        // A shown record changed what its clock said, or came or left by a change: what is
        // told of the rows shown as a whole has to be told again.
        bool shownReworked = false;
        // The day of a new record was not among the days before.
        bool newDay = false;
        // A new record came before those held: every record was placed again, as by
        // setRecords().
        bool whole = false;
    };

    explicit StartListModel(QObject *parent = nullptr);

    // Records received before all those held (ids below theirs, ascending), put before them:
    // what is merged tells of days and rows. False, and nothing done, for records that are not.
    bool addOlder(const QList<JournalStart> &older, Merged &merged);
    // Which records are shown; takes effect at the next choice of rows (refilter(), or a merge
    // for the records it brings).
    void setFilter(const Filter &filter) { m_filter = filter; }
    // Every record, in place of those held; the rows chosen again.
    void setRecords(const QList<JournalStart> &records);
    // The station's column shown first, or not at all.
    void setStationShown(bool shown);
    bool isStationShown() const { return m_stationShown; }
    // What a column of the model shows, and the column that shows it (-1: none).
    Column fieldOf(int column) const;
    int columnOf(Column field) const;
    // The records added or changed since: a known id's record replaced, its row updated in
    // place (or moved to its place in the sort); a new id's appended, and shown as one row more
    // when the filter lets it through.
    Merged merge(const QList<JournalStart> &records);
    // The rows chosen again from every record.
    void refilter();
    // The rows shown that the filter no longer lets through, taken out; the others stay.
    void refilterShown();

    int recordCount() const { return static_cast<int>(m_records.size()); }
    // The record of a row as shown.
    const JournalStart &record(int row) const { return m_records.at(m_rows.at(row)); }
    // The row a record is shown in; -1 when it is not shown.
    int rowOfId(qint64 id) const;
    // The records shown, in the order received.
    QList<const JournalStart *> shownRecords() const;
    // The local days with records, newest first.
    const QList<QDate> &days() const { return m_days; }
    // The local day a record was received on.
    QDate localDay(const JournalStart &start) const;
    // The text of a row's cell (a column of the model) as shown.
    QString text(int row, int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    QString cellText(const JournalStart &start, int column) const;
    QString sourceText(const StartSource &source) const;
    // The column's order of two records, with no regard to the sort order: <0, 0 or >0.
    int compare(const JournalStart &a, const JournalStart &b, int column) const;
    // Record `a` (index) goes before record `b` in the rows as sorted.
    bool before(int a, int b) const;
    // Where a record (index) sits or would sit in the rows.
    int rowFor(int record) const;
    int indexOfId(qint64 id) const;
    void change(int index, const JournalStart &start, Merged &merged);
    int sortedRow(int row, int index) const;
    void cellsChanged(int row, const JournalStart &old, const JournalStart &start);
    void append(QList<JournalStart> added, Merged &merged);
    void chooseRows();
    void addDay(const JournalStart &start, bool *added);

    QList<JournalStart> m_records; // every record, ids ascending
    QList<int> m_rows;             // the rows shown: indexes of m_records, sorted
    Filter m_filter;
    int m_sortColumn = ReceivedAt;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_stationShown = false;
    QList<QDate> m_days;
    QStringList m_headers;
    mutable QHash<QString, QString> m_sourceTexts;
    // The span of UTC milliseconds [from, to) of one local day, so that days are told without
    // a time-zone conversion per record.
    mutable qint64 m_dayFromMs = 0;
    mutable qint64 m_dayToMs = 0;
    mutable QDate m_day;
};
