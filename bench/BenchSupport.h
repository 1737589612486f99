#pragma once

// What every benchmark program shares: its output stream, a fatal exit, and the median of runs.

#include <QString>
#include <QTextStream>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace Bench {

inline QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

[[noreturn]] inline void fail(const QString& message)
{
    QTextStream(stderr) << message << Qt::endl;
    std::exit(1);
}

inline double median(std::vector<double> values)
{
    std::ranges::sort(values);
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace Bench
