#pragma once

#include <QString>
#include <QtGlobal>

namespace Bytes {
// A number of GiB in bytes, rounded half away from zero; clamped to the 64-bit range.
qint64 gibibytes(double gib);
} // namespace Bytes

// The one voice for byte counts: decimal multiples (1 KB = 1000 bytes), the user's current locale.
namespace ByteFormatting {
// A negative count reads as zero.
QString string(qint64 bytes);
// "~" and the count: a size that is only an estimate.
QString estimatedString(qint64 bytes);
// A change over time: "+" or "-" before the magnitude; zero has no sign.
QString signedString(qint64 delta);
// A fraction (1.0 = 100 %), clamped to 0...1, with at most one fraction digit.
QString percentString(double fraction);
} // namespace ByteFormatting
