#pragma once

#include <QString>
#include <QtGlobal>

// What a gibibyte amount typed in the user's locale comes to in bytes (2^30 bytes a gibibyte,
// halves away from zero). Worked out on the decimal digits themselves, so every amount that fits a
// signed 64-bit count is stored to the byte, however large.
struct TypedGibibytes {
    enum class Kind {
        notANumber, // the text is no number (or not a finite one)
        tooLarge,   // a count of 2^63 bytes (8,589,934,592 GiB) or more either way
        bytes,
    };
    Kind kind = Kind::notANumber;
    qint64 bytes = 0;

    static TypedGibibytes read(const QString& text);
};
