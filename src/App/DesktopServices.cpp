#include "App/DesktopServices.h"

#include <QJSEngine>
#include <QUrl>

void DesktopServices::setInstance(DesktopServices* services)
{
    s_instance = services;
}

DesktopServices* DesktopServices::create(QQmlEngine*, QJSEngine* scriptEngine)
{
    Q_ASSERT_X(s_instance, "DesktopServices::create", "setInstance must be called before QML uses DesktopServices");
    scriptEngine->setObjectOwnership(s_instance, QJSEngine::CppOwnership);
    return s_instance;
}

bool DesktopServices::isWebAddress(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false;
    const QString scheme = parsed.scheme();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}
