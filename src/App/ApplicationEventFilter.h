#pragma once

#include <QCoreApplication>

// Installs a `Filter` (a QObject whose eventFilter sees every event of the application) on the
// running application once; later calls for the same application do nothing. The view tests make
// their own application and install the same filters the program does.
template <class Filter> void installApplicationEventFilterOnce()
{
    static QObject* installedOn = nullptr;
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || installedOn == application)
        return;
    installedOn = application;
    application->installEventFilter(new Filter(application));
}
