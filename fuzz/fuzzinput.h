#pragma once

// What the fuzz targets share: taking an input apart into the values a property needs, cutting a
// stream into the chunks a line might deliver, and failing loudly when a property does not hold.

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A property that does not hold is a finding: libFuzzer keeps the input, and a replay of it in
// the test suite fails.
#define FUZZ_CHECK(condition)                                                                     \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "%s:%d: property does not hold: %s\n", __FILE__, __LINE__,       \
                         #condition);                                                             \
            std::abort();                                                                         \
        }                                                                                         \
    } while (false)

// Reads an input front to back; past its end every value is 0 and every byte string empty.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t *data, std::size_t size)
        : m_data(data)
        , m_size(size) {}

    std::uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    // A value from 0 to count - 1.
    int pick(int count) { return byte() % count; }
    QByteArray bytes(std::size_t count) {
        const std::size_t n = count < m_size - m_pos ? count : m_size - m_pos;
        const QByteArray out(reinterpret_cast<const char *>(m_data + m_pos),
                             static_cast<qsizetype>(n));
        m_pos += n;
        return out;
    }
    QByteArray rest() { return bytes(m_size - m_pos); }

    // Chunk lengths for CutInto: a count byte (up to 15) and that many length bytes.
    QByteArray cuts() { return bytes(byte() % 16); }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// The stream in the pieces a line might deliver: lengths 1 to 64 taken from `cuts` in turn, or
// the whole stream in one piece when there are no cuts.
inline QList<QByteArray> CutInto(const QByteArray &stream, const QByteArray &cuts) {
    QList<QByteArray> chunks;
    if (cuts.isEmpty()) {
        if (!stream.isEmpty())
            chunks.append(stream);
        return chunks;
    }
    qsizetype pos = 0;
    for (qsizetype i = 0; pos < stream.size(); ++i) {
        const qsizetype length = 1 + static_cast<unsigned char>(cuts.at(i % cuts.size())) % 64;
        chunks.append(stream.mid(pos, length));
        pos += length;
    }
    return chunks;
}
