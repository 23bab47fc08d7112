/*
 * Carries rows from the owner's thread to the writer's under one mutex, in order. A flag keeps a
 * single drain request outstanding: hand() sets it, take() clears it, and putBack() returns
 * unwritten rows ahead of newer ones.
 */
#include "journalhandover.h"

#include <QMutexLocker>

#include <utility>

bool JournalHandover::hand(std::vector<JournalRow> &rows) {
    const QMutexLocker locked(&m_lock);
    m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin()),
                  std::make_move_iterator(rows.end()));
    // The old flag comes back, so only the first hand() since the last take() asks for a drain.
    return !std::exchange(m_drainPosted, true);
}

std::vector<JournalRow> JournalHandover::take() {
    const QMutexLocker locked(&m_lock);
    m_drainPosted = false;
    return std::exchange(m_rows, {});
}

void JournalHandover::putBack(const std::vector<JournalRow> &rows, bool drainComing) {
    const QMutexLocker locked(&m_lock);
    m_rows.insert(m_rows.begin(), rows.begin(), rows.end());
    if (drainComing)
        m_drainPosted = true;
}

std::size_t JournalHandover::size() const {
    const QMutexLocker locked(&m_lock);
    return m_rows.size();
}
