#include "receivefilter.h"

FilteredChunk FilterReceivedChunk(const QByteArray &chunk) {
    FilteredChunk result;
    // One pass in place of the rule's separate steps: ACK, NAK, CAN and 0xFF are distinct
    // bytes, so removing one never changes which of the others comes first.
    QString text(chunk.size() + chunk.count('\r'), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : chunk) {
        switch (c) {
        case ACK:
            if (!result.ack) {
                result.ack = true;
                continue;
            }
            break;
        case NAK:
            if (!result.nak) {
                result.nak = true;
                continue;
            }
            break;
        case CAN:
        case '\xff':
        case '\0':
            continue;
        case '\r':
            *out++ = QLatin1Char('\r');
            *out++ = QLatin1Char('\n');
            continue;
        default:
            break;
        }
        *out++ = QLatin1Char(c);
    }
    text.truncate(out - text.constData());
    result.text = std::move(text);
    return result;
}
