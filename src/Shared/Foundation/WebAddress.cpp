#include "Shared/Foundation/WebAddress.h"

#include <QUrl>

bool isWebAddress(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false;
    const QString scheme = parsed.scheme();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}
