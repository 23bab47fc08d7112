#pragma once

#include <QString>

// The folder that holds `absolutePath` (a file or folder that may not exist yet), or the
// nearest one above it that exists: what to watch for that path to appear. Empty when not even
// the root is there.
QString NearestExistingFolder(const QString &absolutePath);
