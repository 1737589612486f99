#include "Services/Process/CommandInvocation.h"

#include <QFileInfo>

QString CommandInvocation::displayName() const
{
    QStringList parts{QFileInfo(executablePath).fileName()};
    parts.append(arguments.mid(0, 3));
    return parts.join(QLatin1Char(' '));
}
