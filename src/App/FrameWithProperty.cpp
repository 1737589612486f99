#include "App/FrameWithProperty.h"

#include <QQuickWindow>

#include <atomic>
#include <memory>
#include <utility>

namespace {

struct FrameWatch {
    std::function<void()> swapped;
    // Set on the GUI thread before it asks for a frame's synchronization; read on the thread that
    // swaps while that synchronization runs, so a frame counts only when its scene was taken after
    // the property was seen set.
    std::atomic<bool> propertySeen = false;
    std::atomic<bool> synchronizedAfterIt = false;
    std::atomic<bool> reported = false;
};

} // namespace

void whenFrameWithPropertySwapped(QQuickWindow& window, const QByteArray& property, std::function<void()> swapped)
{
    auto watch = std::make_shared<FrameWatch>();
    watch->swapped = std::move(swapped);
    // Deleting the context ends the GUI thread's look at the property once it is seen.
    auto* context = new QObject(&window);
    QQuickWindow* const watched = &window;
    QObject::connect(&window, &QQuickWindow::afterAnimating, context, [watch, watched, property, context] {
        if (!watched->property(property.constData()).toBool())
            return;
        watch->propertySeen = true;
        context->deleteLater();
    });
    QObject::connect(
        &window, &QQuickWindow::beforeSynchronizing, &window,
        [watch] {
            if (watch->propertySeen)
                watch->synchronizedAfterIt = true;
        },
        Qt::DirectConnection);
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [watch] {
            if (!watch->synchronizedAfterIt || watch->reported.exchange(true))
                return;
            watch->swapped();
        },
        Qt::DirectConnection);
}
