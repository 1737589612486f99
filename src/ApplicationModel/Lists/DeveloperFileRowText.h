#pragma once

#include "Services/BuildOutput/CleanupCandidate.h"

#include <QDateTime>
#include <QString>

// The texts of a row of the developer-files screen.
namespace DeveloperFileRowText {

// The folder that holds the candidate.
QString folder(const CleanupCandidate& candidate);
// "Rebuilt by <command> · last changed <when, relative to now>" ("Never" without a date); empty
// when nothing is said to rebuild it.
QString rebuiltBy(const CleanupCandidate& candidate, const QDateTime& now);
// Name, folder and exact size, joined by ", ".
QString accessibilityLabel(const CleanupCandidate& candidate);

} // namespace DeveloperFileRowText
