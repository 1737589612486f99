#include "Shared/Formatting/CredentialMasking.h"

#include <QRegularExpression>

QString CredentialMasking::masked(const QString& text)
{
    if (!text.contains(QLatin1String("://")) || !text.contains(QLatin1Char('@')))
        return text;
    // User info may hold every sub-delimiter unencoded, the quote "'" too: only white space and
    // the characters a URL can never hold end it.
    static const QRegularExpression userInfo(QStringLiteral("([A-Za-z][A-Za-z0-9+.\\-]*://)[^\\s\"<>`]*@"));
    QString result = text;
    result.replace(userInfo, QStringLiteral("\\1***@"));
    return result;
}
