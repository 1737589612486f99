// Put-back: whether kept index bytes are whole, by the hash git writes at the end of the file.
#pragma once

#include <QByteArrayView>

// Whether the bytes of a Git index file are whole: the file ends in a hash of everything before it
// (SHA-1, or SHA-256 in a repository of that object format), which git itself checks only in
// `fsck`, so a truncated or altered copy would otherwise be read as if it were sound.
namespace IndexFileChecksum {

enum class Verdict {
    // The trailing hash matches the content.
    intact,
    // The header is sound but git wrote no hash (`index.skipHash`): nothing more can be checked.
    unverifiable,
    damaged,
};

Verdict of(QByteArrayView bytes);

} // namespace IndexFileChecksum
