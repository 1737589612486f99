/*
 * Converts between a path's raw file-system bytes and a QString without loss. decode keeps each
 * valid UTF-8 sequence as text and turns every other byte into one lone low surrogate, escapeBase
 * plus the byte, so 0xFF becomes U+DCFF. encode turns those surrogates back into single bytes and
 * the rest into UTF-8. namedExactlyByQt tells whether Qt's own file-name encoding gives the same
 * bytes.
 */
#include "Shared/Foundation/PathBytes.h"

#include <QFile>

namespace PathBytes {

namespace {

constexpr char16_t escapeBase = 0xDC00;

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence that starts at `index`, or 0.
qsizetype sequenceLength(QByteArrayView bytes, qsizetype index)
{
    const auto at = [&](qsizetype offset) { return static_cast<unsigned char>(bytes[index + offset]); };
    const unsigned char lead = at(0);
    const qsizetype remaining = bytes.size() - index;
    // Bytes below 0x80 always form a sequence of one, so only bytes from 0x80 up are ever escaped,
    // landing in U+DC80 to U+DCFF.
    if (lead < 0x80)
        return 1;
    // 0xC0 and 0xC1 are left out because they can only start overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF)
        return remaining >= 2 && isContinuation(at(1)) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (remaining < 3 || !isContinuation(at(1)) || !isContinuation(at(2)))
            return 0;
        // Overlong forms and the surrogates themselves are not valid UTF-8.
        if ((lead == 0xE0 && at(1) < 0xA0) || (lead == 0xED && at(1) >= 0xA0))
            return 0;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (remaining < 4 || !isContinuation(at(1)) || !isContinuation(at(2)) || !isContinuation(at(3)))
            return 0;
        // A second byte below 0x90 after 0xF0 is overlong; from 0x90 after 0xF4 the character lies
        // beyond U+10FFFF.
        if ((lead == 0xF0 && at(1) < 0x90) || (lead == 0xF4 && at(1) >= 0x90))
            return 0;
        return 4;
    }
    return 0;
}

} // namespace

QString decode(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    qsizetype index = 0;
    qsizetype validStart = 0;
    while (index < bytes.size()) {
        const qsizetype length = sequenceLength(bytes, index);
        if (length > 0) {
            index += length;
            continue;
        }
        // The valid bytes since the last escape are decoded in one call: for the bytes a, 0xFF, b
        // this gives "a", then U+DCFF, then "b" after the loop.
        text += QString::fromUtf8(bytes.sliced(validStart, index - validStart));
        text += QChar(char16_t(escapeBase + static_cast<unsigned char>(bytes[index])));
        ++index;
        validStart = index;
    }
    text += QString::fromUtf8(bytes.sliced(validStart));
    return text;
}

QByteArray encode(QStringView path)
{
    QByteArray bytes;
    bytes.reserve(path.size());
    qsizetype validStart = 0;
    for (qsizetype index = 0; index < path.size(); ++index) {
        const char16_t unit = path[index].unicode();
        // A pair stands for one character beyond the first plane, whatever its low half.
        if (QChar::isHighSurrogate(unit) && index + 1 < path.size() && path[index + 1].isLowSurrogate()) {
            // Skipping both halves keeps the pair's low half, which may fall in U+DC80 to U+DCFF,
            // from being taken as an escaped byte.
            ++index;
            continue;
        }
        if (unit < escapeBase + 0x80 || unit > escapeBase + 0xFF)
            continue;
        bytes += path.sliced(validStart, index - validStart).toUtf8();
        bytes += char(unit - escapeBase);
        validStart = index + 1;
    }
    bytes += path.sliced(validStart).toUtf8();
    return bytes;
}

bool namedExactlyByQt(const QString& path)
{
    return QFile::encodeName(path) == encode(path);
}

} // namespace PathBytes
