// Put-back: checks an index file's header and its trailing SHA-1 or SHA-256 hash.
#include "Services/Cleanup/PutBack/IndexFileChecksum.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cstring>

namespace {

// "DIRC", the version and the number of entries.
constexpr qsizetype headerBytes = 12;

// Hashes every byte except the last `length` and compares the result with those last bytes. With a
// 20-byte SHA-1 trailer on a 100-byte file, the first 80 bytes are hashed. A file too short to
// hold the header plus the hash never matches.
bool hashMatches(QByteArrayView bytes, QCryptographicHash::Algorithm algorithm, qsizetype length)
{
    if (bytes.size() < headerBytes + length)
        return false;
    const QByteArray digest = QCryptographicHash::hash(bytes.first(bytes.size() - length), algorithm);
    return digest.size() == length && std::memcmp(digest.constData(), bytes.last(length).data(), static_cast<size_t>(length)) == 0;
}

} // namespace

IndexFileChecksum::Verdict IndexFileChecksum::of(QByteArrayView bytes)
{
    constexpr qsizetype sha1Bytes = 20;
    constexpr qsizetype sha256Bytes = 32;
    // At least 32 bytes: the 12-byte header and the shorter, 20-byte SHA-1 trailer.
    if (bytes.size() < headerBytes + sha1Bytes || !bytes.startsWith("DIRC"))
        return Verdict::damaged;
    const auto version = static_cast<unsigned char>(bytes[7]);
    // The version is a big-endian 32-bit number in bytes 4 to 7, so its three high bytes must be
    // zero; only versions 2, 3 and 4 pass.
    if (bytes[4] != 0 || bytes[5] != 0 || bytes[6] != 0 || version < 2 || version > 4)
        return Verdict::damaged;
    // Both hash lengths are tried, because the bytes alone do not say which object format wrote
    // them.
    if (hashMatches(bytes, QCryptographicHash::Sha1, sha1Bytes) || hashMatches(bytes, QCryptographicHash::Sha256, sha256Bytes))
        return Verdict::intact;
    const QByteArrayView trailer = bytes.last(sha1Bytes);
    // A trailer of twenty zero bytes is read as no hash written; any other mismatch is damage.
    if (std::ranges::all_of(trailer, [](char byte) { return byte == 0; }))
        return Verdict::unverifiable;
    return Verdict::damaged;
}
