#include "Shared/Formatting/CredentialMasking.h"

#include <QRegularExpression>

QString CredentialMasking::masked(const QString& text)
{
    if (!text.contains(QLatin1String("://")) || !text.contains(QLatin1Char('@')))
        return text;
    static const QRegularExpression userInfo(QStringLiteral("([A-Za-z][A-Za-z0-9+.\\-]*://)[^\\s'\"<>`]*@"));
    QString result = text;
    result.replace(userInfo, QStringLiteral("\\1***@"));
    return result;
}
