#pragma once

#include <QMetaType>
#include <QSqlError>
#include <QString>
#include <QVariant>

#include <optional>

// What the journal's parts make of SQLite's answers, and of the values they bind.
namespace JournalSql {

// SQLite's primary result codes that decide what a failure means.
inline constexpr int Busy = 5;
inline constexpr int Locked = 6;
inline constexpr int Corrupt = 11;
inline constexpr int Full = 13;
inline constexpr int NotADatabase = 26;

inline int Code(const QSqlError &error) {
    // Extended codes carry the primary one in their low byte.
    return error.nativeErrorCode().toInt() & 0xFF;
}
// Another program holds the file.
inline bool IsHeld(const QSqlError &error) {
    const int code = Code(error);
    return code == Busy || code == Locked;
}
inline bool IsDamaged(const QSqlError &error) {
    const int code = Code(error);
    return code == Corrupt || code == NotADatabase;
}

// The disk (or the file system's share of it) has no room for what the file must grow by.
inline bool IsFull(const QSqlError &error) {
    return Code(error) == Full;
}

inline QString Reason(const QSqlError &error) {
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

// NULL for an empty text.
inline QVariant Text(const QString &text) {
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

inline QVariant Offset(const std::optional<qint64> &offsetMs) {
    return offsetMs ? QVariant(*offsetMs) : QVariant(QMetaType::fromType<qint64>());
}

} // namespace JournalSql
