/*
 * Builds a command's display name from its executable's file name and at most three arguments,
 * with credentials masked.
 */
#include "Services/Process/CommandInvocation.h"

#include "Shared/Formatting/CredentialMasking.h"

#include <QFileInfo>

QString CommandInvocation::displayName() const
{
    QStringList parts{QFileInfo(executablePath).fileName()};
    parts.append(arguments.mid(0, 3));
    return CredentialMasking::masked(parts.join(QLatin1Char(' ')));
}
