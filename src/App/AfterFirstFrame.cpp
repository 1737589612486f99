#include "App/AfterFirstFrame.h"

#include <QQuickWindow>
#include <QTimer>

#include <memory>
#include <utility>

namespace {
constexpr int longestWaitMilliseconds = 1000;
}

void afterFirstFrame(QQuickWindow& window, std::function<void()> work)
{
    // Deleting the context ends both ways in; the flag keeps a second one already queued out.
    auto* context = new QObject(&window);
    auto pending = std::make_shared<std::function<void()>>(std::move(work));
    const auto run = [context, pending] {
        if (!*pending)
            return;
        const std::function<void()> once = std::exchange(*pending, nullptr);
        context->deleteLater();
        once();
    };
    // The render thread may swap the frame: the work is queued to the GUI thread.
    QObject::connect(&window, &QQuickWindow::frameSwapped, context, run, Qt::QueuedConnection);
    QTimer::singleShot(longestWaitMilliseconds, context, run);
}
