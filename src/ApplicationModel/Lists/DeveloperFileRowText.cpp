/*
 * Builds the texts of a developer-files row from a cleanup candidate, taking the time from the
 * caller so a list model can pass its own clock.
 */
#include "ApplicationModel/Lists/DeveloperFileRowText.h"

#include "Shared/Formatting/ByteFormatting.h"
#include "Shared/Formatting/DateFormatting.h"

#include <QFileInfo>
#include <QStringList>

QString DeveloperFileRowText::folder(const CleanupCandidate& candidate)
{
    // QFileInfo::path drops the last part, so "/src/app/build" gives "/src/app".
    return QFileInfo(candidate.path).path();
}

QString DeveloperFileRowText::rebuiltBy(const CleanupCandidate& candidate, const QDateTime& now)
{
    // Without a rebuild command the line is left empty.
    if (!candidate.rebuiltBy)
        return {};
    return QStringLiteral("Rebuilt by ") + *candidate.rebuiltBy + QStringLiteral(" · last changed ")
        + DateFormatting::relative(candidate.modifiedAt, now);
}

QString DeveloperFileRowText::accessibilityLabel(const CleanupCandidate& candidate)
{
    return QStringList{candidate.title, folder(candidate), ByteFormatting::string(candidate.sizeBytes)}.join(QStringLiteral(", "));
}
