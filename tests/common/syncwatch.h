/*
 * Wraps the process's default SQLite VFS in one that passes every call through to it, counts the
 * xSync calls made on write-ahead-log files, and can sleep before each sync of any file. Install
 * copies the default VFS, replaces its xOpen and file size, and registers the copy as the new
 * default. From then on each opened file is a File header followed by the system's own file
 * object. Every method in g_methods finds that inner object and calls the system's matching method
 * on it. Both counters are atomics, so a test can read and set them while connections run.
 */
#pragma once

// Counts the syncs SQLite asks for on write-ahead logs, in this process, and can make every
// sync slow, as on a slow disk: a VFS that passes everything to the system's and is made the
// default, so that Qt's SQLite connections use it.

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace SyncWatch {

// Sync adds one here only for files opened with SQLITE_OPEN_WAL; syncs of the main database or its
// journal are not counted.
inline std::atomic<int> g_walSyncs{0};
// Every sync (of any file) takes this much longer.
inline std::atomic<int> g_syncDelayMs{0};
// This is the VFS that was the default when Install ran, and every forwarded call ends in it. Once
// it is set, a repeated Install does nothing.
inline sqlite3_vfs *g_system = nullptr;
inline sqlite3_vfs g_vfs;
inline sqlite3_io_methods g_methods;

// This is the layout of the space SQLite allocates for each open file: this header, then the
// system VFS's own sqlite3_file right after it. That is why system() is this + 1 and why Install
// adds sizeof(File) to szOsFile.
struct File {
    sqlite3_file base;
    bool wal;
    sqlite3_file *system() { return reinterpret_cast<sqlite3_file *>(this + 1); }
};

inline File *Of(sqlite3_file *file) {
    return reinterpret_cast<File *>(file);
}
inline const sqlite3_io_methods *System(sqlite3_file *file) {
    return Of(file)->system()->pMethods;
}

inline int Sync(sqlite3_file *file, int flags) {
    if (Of(file)->wal)
        ++g_walSyncs;
    if (const int delay = g_syncDelayMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    return System(file)->xSync(Of(file)->system(), flags);
}

inline int Open(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags,
                int *outFlags) {
    File *f = Of(file);
    // The method pointer is cleared first. If the system open fails without setting its methods,
    // SQLite then finds no methods and calls nothing through g_methods on a file the system never
    // opened.
    f->base.pMethods = nullptr;
    f->wal = (flags & SQLITE_OPEN_WAL) != 0;
    const int rc = g_system->xOpen(g_system, name, f->system(), flags, outFlags);
    if (f->system()->pMethods)
        f->base.pMethods = &g_methods;
    return rc;
}

// Makes the counting VFS the default. Call before any connection is opened.
inline void Install() {
    if (g_system)
        return;
    g_system = sqlite3_vfs_find(nullptr);
    // Because of this copy, every VFS entry not replaced below still points at the system's
    // functions.
    std::memcpy(&g_vfs, g_system, sizeof g_vfs);
    g_vfs.zName = "syncwatch";
    g_vfs.szOsFile = static_cast<int>(sizeof(File)) + g_system->szOsFile;
    g_vfs.xOpen = Open;
    g_vfs.pNext = nullptr;
    g_methods.iVersion = 3;
    g_methods.xClose = [](sqlite3_file *f) {
        return System(f)->xClose(Of(f)->system());
    };
    g_methods.xRead = [](sqlite3_file *f, void *b, int n, sqlite3_int64 o) {
        return System(f)->xRead(Of(f)->system(), b, n, o);
    };
    g_methods.xWrite = [](sqlite3_file *f, const void *b, int n, sqlite3_int64 o) {
        return System(f)->xWrite(Of(f)->system(), b, n, o);
    };
    g_methods.xTruncate = [](sqlite3_file *f, sqlite3_int64 size) {
        return System(f)->xTruncate(Of(f)->system(), size);
    };
    g_methods.xSync = Sync;
    g_methods.xFileSize = [](sqlite3_file *f, sqlite3_int64 *size) {
        return System(f)->xFileSize(Of(f)->system(), size);
    };
    g_methods.xLock = [](sqlite3_file *f, int l) {
        return System(f)->xLock(Of(f)->system(), l);
    };
    g_methods.xUnlock = [](sqlite3_file *f, int l) {
        return System(f)->xUnlock(Of(f)->system(), l);
    };
    g_methods.xCheckReservedLock = [](sqlite3_file *f, int *out) {
        return System(f)->xCheckReservedLock(Of(f)->system(), out);
    };
    g_methods.xFileControl = [](sqlite3_file *f, int op, void *arg) {
        return System(f)->xFileControl(Of(f)->system(), op, arg);
    };
    g_methods.xSectorSize = [](sqlite3_file *f) {
        return System(f)->xSectorSize(Of(f)->system());
    };
    g_methods.xDeviceCharacteristics = [](sqlite3_file *f) {
        return System(f)->xDeviceCharacteristics(Of(f)->system());
    };
    g_methods.xShmMap = [](sqlite3_file *f, int page, int size, int extend, void volatile **p) {
        return System(f)->xShmMap(Of(f)->system(), page, size, extend, p);
    };
    g_methods.xShmLock = [](sqlite3_file *f, int offset, int n, int flags) {
        return System(f)->xShmLock(Of(f)->system(), offset, n, flags);
    };
    g_methods.xShmBarrier = [](sqlite3_file *f) {
        System(f)->xShmBarrier(Of(f)->system());
    };
    g_methods.xShmUnmap = [](sqlite3_file *f, int remove) {
        return System(f)->xShmUnmap(Of(f)->system(), remove);
    };
    g_methods.xFetch = [](sqlite3_file *f, sqlite3_int64 o, int n, void **p) {
        return System(f)->xFetch(Of(f)->system(), o, n, p);
    };
    g_methods.xUnfetch = [](sqlite3_file *f, sqlite3_int64 o, void *p) {
        return System(f)->xUnfetch(Of(f)->system(), o, p);
    };
    // The second argument makes this VFS the default, so connections that name no VFS open their
    // files through Open.
    sqlite3_vfs_register(&g_vfs, 1);
}

} // namespace SyncWatch
