#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// File names are bytes, and git reports them as it finds them: "caf\xe9.txt" written on a Latin-1
// system is no UTF-8 text. Decoding such a name the usual way replaces the byte for good, so a path
// handed back to git or to the file system would name another file, or none.
//
// These two functions carry a name's exact bytes in a QString: valid UTF-8 decodes as usual, and
// each byte that is not part of a valid sequence becomes the lone surrogate U+DC80 + byte (which no
// UTF-8 text can hold, so nothing is ambiguous). `encode` turns them back into the same bytes.
// Such a path shows as a replacement mark and survives JSON (written as a "\udcXX" escape).
namespace PathBytes {

QString decode(QByteArrayView bytes);
QByteArray encode(QStringView path);

// Whether Qt names `path` by the bytes `encode` gives. Qt's file classes, and QProcess for its
// program, arguments and working folder, use the UTF-8 of a string, where each escape becomes
// U+FFFD ("caf\xef\xbf\xbd"): such a path would name another file there, or none.
bool namedExactlyByQt(const QString& path);

} // namespace PathBytes
