#pragma once

#include <QtGlobal>

// The units test sizes are written in.
inline constexpr qint64 MiB = 1'048'576;
inline constexpr qint64 GiB = 1'073'741'824;
inline constexpr qint64 GB = 1'000'000'000;
