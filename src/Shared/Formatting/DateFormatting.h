#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace DateFormatting {
// "Never" when absent; otherwise an abbreviated date and short time in the current locale.
QString absolute(const std::optional<QDateTime>& date);
// "Never" when absent; otherwise the date relative to `now` with abbreviated units ("5 min. ago", "in 2 hr.").
QString relative(const std::optional<QDateTime>& date, const QDateTime& now = QDateTime::currentDateTimeUtc());
} // namespace DateFormatting
