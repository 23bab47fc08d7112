#pragma once

#include <QString>

// Puts what was written to the file (or the names in the folder) on stable storage before
// anyone relies on it; false when that cannot be done.
bool SyncToDisk(const QString &path);
