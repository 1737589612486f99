#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace DateFormatting {
// "Never" when absent; otherwise the current locale's short date and time, in its order.
QString absolute(const std::optional<QDateTime>& date);
// "Never" when absent; otherwise the date relative to `now` with abbreviated units ("5 min. ago", "in 2 hr.").
QString relative(const std::optional<QDateTime>& date, const QDateTime& now = QDateTime::currentDateTimeUtc());
} // namespace DateFormatting
