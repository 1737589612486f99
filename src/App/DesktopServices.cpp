/*
 * Keeps the single DesktopServices instance that QML gets; create hands QML that registered
 * instance and never makes a new one.
 */
#include "App/DesktopServices.h"

#include <QJSEngine>

void DesktopServices::setInstance(DesktopServices* services)
{
    s_instance = services;
}

DesktopServices* DesktopServices::create(QQmlEngine*, QJSEngine* scriptEngine)
{
    Q_ASSERT_X(s_instance, "DesktopServices::create", "setInstance must be called before QML uses DesktopServices");
    // With C++ ownership the JS engine never deletes the shared instance.
    scriptEngine->setObjectOwnership(s_instance, QJSEngine::CppOwnership);
    return s_instance;
}
