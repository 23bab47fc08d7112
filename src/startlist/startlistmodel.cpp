/*
 * Holds every start record in id order and shows a filtered, sorted subset as table rows; each row
 * is an index into m_records. setRecords and refilter rebuild the rows under a model reset. merge
 * updates rows one at a time: change handles known ids with in-place, move, remove or insert
 * signals, and append handles new ids. addOlder puts earlier records before those held. Each path
 * keeps m_rows sorted by before(), so rowFor finds a record's row by binary search, just as
 * indexOfId relies on the id order of m_records. The model also keeps the local days present
 * (newest first), using a cached UTC span per day, and caches one text per source.
 */
#include "startlistmodel.h"

#include "startlisttexts.h"

#include <algorithm>
#include <iterator>

namespace {

// 86,400,000 ms. A local day is taken as this long only when its UTC offset holds all day.
constexpr qint64 DayMs = 24 * 3600 * 1000;

// Uses only operator<, so any ordered type works, and equal values give 0.
template <typename T> int Order(const T &a, const T &b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// A difference is a number of seconds; any other text has no value.
std::optional<double> DifferenceValue(const QString &difference) {
    // "1.5" gives 1.5; empty or non-numeric text gives no value.
    bool ok = false;
    const double value = difference.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// Both the device and the simulated flag must match; an unset flag differs from a set one.
bool SameSource(const StartSource &a, const StartSource &b) {
    return a.device == b.device && a.simulated == b.simulated;
}

} // namespace

StartListModel::StartListModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_headers(StartListHeaders() << tr("Station")) {}

void StartListModel::setStationShown(bool shown) {
    // No reset when nothing changes, so views keep their selection and scroll position.
    if (shown == m_stationShown)
        return;
    beginResetModel();
    m_stationShown = shown;
    endResetModel();
}

StartListModel::Column StartListModel::fieldOf(int column) const {
    if (!m_stationShown)
        return Column(column);
    // With the station shown, column 0 is Station and the rest shift right by one: column 3 shows
    // IdealTime.
    return column == 0 ? Station : Column(column - 1);
}

int StartListModel::columnOf(Column field) const {
    // A hidden station has no column.
    if (!m_stationShown)
        return field == Station ? -1 : int(field);
    return field == Station ? 0 : int(field) + 1;
}

void StartListModel::setRecords(const QList<JournalStart> &records) {
    beginResetModel();
    m_records = records;
    const auto byId = [](const JournalStart &a, const JournalStart &b) {
        return a.id < b.id;
    };
    // The id order is needed by indexOfId and by the tie-break in before. The sort is skipped for
    // input already in order, and being stable it keeps records with equal ids in the order given.
    if (!std::is_sorted(m_records.cbegin(), m_records.cend(), byId))
        std::stable_sort(m_records.begin(), m_records.end(), byId);
    m_days.clear();
    // addDay needs a flag to set; the reset below already tells views that everything changed.
    bool added = false;
    for (const JournalStart &start : std::as_const(m_records))
        addDay(start, &added);
    // Rows are chosen with the current filter and sort column.
    chooseRows();
    endResetModel();
}

StartListModel::Merged StartListModel::merge(const QList<JournalStart> &records) {
    Merged merged;
    QList<JournalStart> added;
    // Known ids are changed one by one, each with its own row signals. New ones are gathered so
    // that append can sort them and remove repeated ids together.
    for (const JournalStart &start : records) {
        const int index = indexOfId(start.id);
        if (index < 0)
            added << start;
        else
            change(index, start, merged);
    }
    if (!added.isEmpty())
        append(added, merged);
    return merged;
}

bool StartListModel::addOlder(const QList<JournalStart> &older, Merged &merged) {
    const auto byId = [](const JournalStart &a, const JournalStart &b) {
        return a.id < b.id;
    };
    // Refused with nothing changed unless the records are non-empty, ascending by id and all below
    // the first held id. With held ids starting at 100, a last older id of 99 is accepted and 100
    // is refused.
    if (older.isEmpty() || !std::is_sorted(older.cbegin(), older.cend(), byId) ||
        (!m_records.isEmpty() && older.last().id >= m_records.first().id))
        return false;
    const int count = static_cast<int>(older.size());
    beginResetModel();
    QList<JournalStart> records;
    records.reserve(older.size() + m_records.size());
    records << older << m_records;
    m_records.swap(records);
    // The rows held keep their order: every record after the older ones moved by as many.
    for (int &row : m_rows)
        row += count;
    QList<int> rows;
    // Only the first count indexes are the new records; the days they bring are reported in
    // merged.
    for (int index = 0; index < count; ++index) {
        addDay(m_records.at(index), &merged.newDay);
        if (!m_filter || m_filter(m_records.at(index)))
            rows.append(index);
    }
    const auto goesBefore = [this](int a, int b) {
        return before(a, b);
    };
    if (!std::is_sorted(rows.cbegin(), rows.cend(), goesBefore))
        std::stable_sort(rows.begin(), rows.end(), goesBefore);
    // Any older record that is shown changes what is told of the rows as a whole.
    merged.shownReworked = !rows.isEmpty();
    QList<int> all;
    all.reserve(rows.size() + m_rows.size());
    // Both lists are sorted by goesBefore, so std::merge yields their sorted union in one pass. On
    // ties, the older records' smaller indexes put them first.
    std::merge(rows.cbegin(), rows.cend(), m_rows.cbegin(), m_rows.cend(), std::back_inserter(all),
               goesBefore);
    m_rows.swap(all);
    endResetModel();
    return true;
}

// A record held replaced by its newer reading: its row updated, moved, taken away or shown.
void StartListModel::change(int index, const JournalStart &start, Merged &merged) {
    const JournalStart old = m_records.at(index);
    const int row = rowFor(index);
    // rowFor says where the index would sit; the record is shown only if that slot holds it. This
    // must run before the record is replaced below, while m_rows is still sorted by its old value.
    const bool wasShown = row < m_rows.size() && m_rows.at(row) == index;
    const bool shown = !m_filter || m_filter(start);
    // Only what the clock reported counts here; ideal time, difference and station changes update
    // their cells without setting shownReworked.
    const bool clockSaid = old.receivedUtc != start.receivedUtc ||
                           old.startNumber != start.startNumber ||
                           old.clockTime != start.clockTime || old.fetched != start.fetched ||
                           !SameSource(old.source, start.source);
    m_records[index] = start;
    if (wasShown && shown) {
        if (clockSaid)
            merged.shownReworked = true;
        // Searched with the new value, now in m_records.
        const int to = sortedRow(row, index);
        if (to != row) {
            // Qt's destination row is counted in the list before the move, so moving down needs to
            // + 1. From row 2 to 5 the signal names 6, while QList::move(2, 5) leaves the row at
            // 5.
            beginMoveRows({}, row, row, {}, to > row ? to + 1 : to);
            m_rows.move(row, to);
            endMoveRows();
        }
        cellsChanged(to, old, start);
    } else if (wasShown) {
        merged.shownReworked = true;
        beginRemoveRows({}, row, row);
        m_rows.removeAt(row);
        endRemoveRows();
    } else if (shown) {
        merged.shownReworked = true;
        // The row is looked up again with the new value; the earlier lookup used the old one.
        const int at = rowFor(index);
        beginInsertRows({}, at, at);
        m_rows.insert(at, index);
        endInsertRows();
    }
}

// Where the record at `row` goes among the other rows, by its value now.
int StartListModel::sortedRow(int row, int index) const {
    // A binary search over the other m_rows.size() - 1 rows. Positions at or past row are read one
    // further on to skip the record itself, so the result is its place in the list without it,
    // which is what QList::move takes. With [a, b, X, c] and X now after all of them, the result
    // is 3.
    int to = 0;
    for (int count = static_cast<int>(m_rows.size()) - 1; count > 0;) {
        const int half = count / 2;
        const int middle = to + half;
        if (before(m_rows.at(middle < row ? middle : middle + 1), index)) {
            to = middle + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return to;
}

void StartListModel::cellsChanged(int row, const JournalStart &old, const JournalStart &start) {
    // One flag per field in Column order, from StartNumber to Station.
    const bool cells[ColumnCount] = {
        old.startNumber != start.startNumber, old.clockTime != start.clockTime,
        old.idealTime != start.idealTime,     old.difference != start.difference,
        old.receivedUtc != start.receivedUtc, !SameSource(old.source, start.source),
        old.station != start.station};
    int first = 0;
    // The first and last changed fields bound one dataChanged range that also covers any unchanged
    // fields between them.
    while (first < ColumnCount && !cells[first])
        ++first;
    int last = ColumnCount - 1;
    while (last > first && !cells[last])
        --last;
    // Nothing changed: no signal.
    if (first >= ColumnCount)
        return;
    // The station is the first column where it is shown, and the last field.
    if (last == Station)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    else if (columnOf(Column(first)) >= 0)
        emit dataChanged(index(row, columnOf(Column(first))), index(row, columnOf(Column(last))));
}

// New records: after those held, each shown as one row more where the sort puts it.
void StartListModel::append(QList<JournalStart> added, Merged &merged) {
    // Stable, so among equal ids the one given later stays later.
    std::stable_sort(added.begin(), added.end(),
                     [](const JournalStart &a, const JournalStart &b) { return a.id < b.id; });
    // The same new record twice in one merge: the later one.
    for (int i = static_cast<int>(added.size()) - 1; i > 0; --i) {
        // Ids [5, 7, 7]: at i = 2 the earlier 7 is removed, keeping the later reading.
        if (added.at(i - 1).id == added.at(i).id)
            added.removeAt(i - 1);
    }
    // Merge sends only unknown ids here, so an id below the last held one lies among those held;
    // the lists are joined and rebuilt by setRecords, and every flag is set.
    if (!m_records.isEmpty() && added.first().id < m_records.last().id) {
        // Not after those held: every record is placed again.
        QList<JournalStart> all = m_records;
        all << added;
        setRecords(all);
        merged.whole = true;
        merged.newDay = true;
        merged.shownReworked = true;
        return;
    }
    QList<int> shownAdded;
    for (const JournalStart &start : std::as_const(added)) {
        // Appending in ascending id order keeps m_records sorted.
        const int index = static_cast<int>(m_records.size());
        m_records.append(start);
        addDay(start, &merged.newDay);
        if (m_filter && !m_filter(start))
            continue;
        // Each row is inserted at its sorted place, so m_rows stays sorted between inserts.
        const int at = rowFor(index);
        beginInsertRows({}, at, at);
        m_rows.insert(at, index);
        endInsertRows();
        shownAdded << index;
    }
    // The pointers are taken only after every append, because appending can reallocate m_records
    // and move the records already there.
    for (const int index : std::as_const(shownAdded))
        merged.shownAdded << &m_records.at(index);
}

void StartListModel::refilter() {
    beginResetModel();
    chooseRows();
    endResetModel();
}

void StartListModel::refilterShown() {
    if (!m_filter)
        return;
    // Walks from the end and removes each run of rejected rows with one signal. Removing at the
    // back keeps the rows in front where they were. Rows 4 and 5 rejected give one removal of
    // 4..5, and the walk goes on from row 3.
    for (int last = static_cast<int>(m_rows.size()) - 1; last >= 0; --last) {
        if (m_filter(m_records.at(m_rows.at(last))))
            continue;
        int first = last;
        while (first > 0 && !m_filter(m_records.at(m_rows.at(first - 1))))
            --first;
        beginRemoveRows({}, first, last);
        m_rows.remove(first, last - first + 1);
        endRemoveRows();
        last = first;
    }
}

// -1 both for an unknown id and for a record the filter hides.
int StartListModel::rowOfId(qint64 id) const {
    const int index = indexOfId(id);
    if (index < 0)
        return -1;
    const int row = rowFor(index);
    return row < m_rows.size() && m_rows.at(row) == index ? row : -1;
}

QList<const JournalStart *> StartListModel::shownRecords() const {
    QList<int> indexes = m_rows;
    // Sorted by ReceivedAt ascending, the rows are already in index order, which is id order;
    // otherwise the indexes are sorted back into it.
    if (m_sortColumn != ReceivedAt || m_sortOrder != Qt::AscendingOrder)
        std::sort(indexes.begin(), indexes.end());
    QList<const JournalStart *> shown;
    shown.reserve(indexes.size());
    for (const int index : std::as_const(indexes))
        shown << &m_records.at(index);
    return shown;
}

QDate StartListModel::localDay(const JournalStart &start) const {
    // A record without a valid time has a null date.
    if (!start.receivedUtc.isValid())
        return {};
    const qint64 ms = start.receivedUtc.toMSecsSinceEpoch();
    // A time inside the cached span needs no conversion.
    if (m_day.isValid() && ms >= m_dayFromMs && ms < m_dayToMs)
        return m_day;
    const QDateTime local = start.receivedUtc.toLocalTime();
    const QDate day = local.date();
    // The day's span at this record's offset from UTC, kept where the offset holds all day.
    const qint64 from = ms - local.time().msecsSinceStartOfDay();
    const int offset = local.offsetFromUtc();
    // The span is cached only if the offset is the same at both ends of the day. On a day when the
    // offset changes, the cache is cleared and each record of that day is converted.
    if (QDateTime::fromMSecsSinceEpoch(from, Qt::LocalTime).offsetFromUtc() == offset &&
        QDateTime::fromMSecsSinceEpoch(from + DayMs - 1, Qt::LocalTime).offsetFromUtc() ==
            offset) {
        m_day = day;
        m_dayFromMs = from;
        m_dayToMs = from + DayMs;
    } else {
        m_day = QDate();
    }
    return day;
}

QString StartListModel::text(int row, int column) const {
    return cellText(record(row), fieldOf(column));
}

int StartListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int StartListModel::columnCount(const QModelIndex &parent) const {
    // Station's enum value (6) equals the number of other fields, so the model has 6 columns with
    // the station hidden and 7 with it shown.
    return parent.isValid() ? 0 : (m_stationShown ? ColumnCount : Station);
}

QVariant StartListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    if (role == Qt::DisplayRole)
        return cellText(record(index.row()), fieldOf(index.column()));
    // Start numbers stand right, as in the printed list.
    if (role == Qt::TextAlignmentRole && fieldOf(index.column()) == StartNumber)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant StartListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return section < columnCount() ? m_headers.value(fieldOf(section)) : QVariant();
    return QAbstractTableModel::headerData(section, orientation, role);
}

void StartListModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= columnCount())
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Each persistent index is mapped to its record before sorting and back to that record's new
    // row after, so selections follow their records.
    const QModelIndexList persistent = persistentIndexList();
    QList<int> kept;
    for (const QModelIndex &index : persistent)
        kept << m_rows.at(index.row());
    m_sortColumn = fieldOf(column);
    m_sortOrder = order;
    const auto goesBefore = [this](int a, int b) {
        return before(a, b);
    };
    if (!std::is_sorted(m_rows.cbegin(), m_rows.cend(), goesBefore))
        std::sort(m_rows.begin(), m_rows.end(), goesBefore);
    for (int i = 0; i < persistent.size(); ++i)
        changePersistentIndex(persistent.at(i),
                              this->index(rowFor(kept.at(i)), persistent.at(i).column()));
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QString StartListModel::cellText(const JournalStart &start, int column) const {
    switch (column) {
    case StartNumber:
        return QString::number(start.startNumber);
    case ClockTime:
        return start.clockTime;
    case IdealTime:
        return start.idealTime;
    case Difference:
        return start.difference;
    case ReceivedAt:
        // Local time to the millisecond.
        return start.receivedUtc.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    case Source:
        return sourceText(start.source);
    case Station:
        return start.station;
    case ColumnCount:
        break;
    }
    return {};
}

QString StartListModel::sourceText(const StartSource &source) const {
    // Few devices, many records: each device's text made once.
    const QString key =
        (source.simulated ? (*source.simulated ? QLatin1Char('s') : QLatin1Char('r'))
                          : QLatin1Char('u')) +
        source.device;
    auto it = m_sourceTexts.find(key);
    if (it == m_sourceTexts.end())
        it = m_sourceTexts.insert(key, StartSourceText(source));
    return it.value();
}

int StartListModel::compare(const JournalStart &a, const JournalStart &b, int column) const {
    switch (column) {
    case StartNumber:
        return Order(a.startNumber, b.startNumber);
    case ClockTime:
        return a.clockTime.compare(b.clockTime);
    case IdealTime:
        return a.idealTime.compare(b.idealTime);
    case Difference: {
        const std::optional<double> x = DifferenceValue(a.difference);
        const std::optional<double> y = DifferenceValue(b.difference);
        // Numbers compare by value ("2" before "10", where text order would put "10" first). A
        // text that is not a number comes before any number, and two such texts compare as text.
        if (x && y)
            return Order(*x, *y);
        if (x.has_value() != y.has_value())
            return x ? 1 : -1; // absent values first
        return a.difference.compare(b.difference);
    }
    case ReceivedAt:
        // Ids ascend in the order records are held, so ordering by id is ordering by arrival.
        return Order(a.id, b.id);
    case Source:
        // An equal source gives 0 without building any text.
        return SameSource(a.source, b.source) ? 0
                                              : sourceText(a.source).compare(sourceText(b.source));
    case Station:
        return a.station.compare(b.station);
    case ColumnCount:
        break;
    }
    return 0;
}

bool StartListModel::before(int a, int b) const {
    const int order = compare(m_records.at(a), m_records.at(b), m_sortColumn);
    if (order != 0)
        return m_sortOrder == Qt::AscendingOrder ? order < 0 : order > 0;
    return a < b; // equal ones in the order received
}

int StartListModel::rowFor(int record) const {
    // lower_bound needs m_rows sorted by before. Since before(x, x) is false, a record that is
    // shown is found at its own row.
    return static_cast<int>(
        std::lower_bound(m_rows.cbegin(), m_rows.cend(), record,
                         [this](int row, int wanted) { return before(row, wanted); }) -
        m_rows.cbegin());
}

int StartListModel::indexOfId(qint64 id) const {
    // Needs m_records in ascending id order.
    const auto it =
        std::lower_bound(m_records.cbegin(), m_records.cend(), id,
                         [](const JournalStart &s, qint64 wanted) { return s.id < wanted; });
    return it != m_records.cend() && it->id == id ? static_cast<int>(it - m_records.cbegin()) : -1;
}

void StartListModel::chooseRows() {
    m_rows.clear();
    for (int index = 0; index < m_records.size(); ++index) {
        if (!m_filter || m_filter(m_records.at(index)))
            m_rows.append(index);
    }
    const auto goesBefore = [this](int a, int b) {
        return before(a, b);
    };
    if (!std::is_sorted(m_rows.cbegin(), m_rows.cend(), goesBefore))
        std::sort(m_rows.begin(), m_rows.end(), goesBefore);
}

void StartListModel::addDay(const JournalStart &start, bool *added) {
    const QDate day = localDay(start);
    // m_days is newest first; lower_bound with std::greater finds the first day not newer than
    // this one. Inserting there keeps the order, and a day already present is not added twice.
    const auto it = std::lower_bound(m_days.begin(), m_days.end(), day, std::greater<QDate>());
    if (it != m_days.end() && *it == day)
        return;
    m_days.insert(it, day);
    *added = true;
}
