#pragma once

#include "journalrows.h"

#include <QMutex>

#include <vector>

// The rows handed from the journal's owner to its writer, in order; the one thing both threads
// touch, under its own lock.
class JournalHandover {
public:
    // Adds rows behind those waiting; true when the writer must be asked to drain (no drain is
    // on its way).
    bool hand(std::vector<JournalRow> &rows);
    // Everything handed over so far; the next hand asks for a drain again.
    std::vector<JournalRow> take();
    // Rows taken and not written go back in front of what came since; `drainComing`: the
    // caller drains again itself.
    void putBack(const std::vector<JournalRow> &rows, bool drainComing);
    std::size_t size() const;

private:
    mutable QMutex m_lock;
    std::vector<JournalRow> m_rows;
    bool m_drainPosted = false;
};
