// The reference of the start-up benchmark: a Qt Quick window of the main window's size with
// nothing in it. Prints "first-frame" when its first frame is on screen, then "rss-kb
// <resident kilobytes>", and exits.
#include "Shared/Foundation/ResidentMemory.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>

#include <atomic>
#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\nWindow { width: 1080; height: 720; visible: true; title: \"Bare\" }\n");
    auto* window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (!window)
        return 1;
    std::atomic<bool> reported = false;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&reported, &application] {
            if (reported.exchange(true))
                return;
            std::fputs("first-frame\n", stdout);
            std::fflush(stdout);
            QTimer::singleShot(0, &application, [] {
                std::printf("rss-kb %lld\n", static_cast<long long>(residentKilobytes().value_or(-1)));
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        },
        Qt::DirectConnection);
    return QGuiApplication::exec();
}
