#include "App/TabFocusInView.h"

#include "App/ApplicationEventFilter.h"

#include <QFocusEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace {

// Room kept round the control, so its focus ring is shown with it.
constexpr qreal ringRoom = 6;

struct Axis {
    const char* position;
    const char* origin;
    const char* contentSize;
    const char* startMargin;
    const char* endMargin;
};

constexpr Axis vertical { "contentY", "originY", "contentHeight", "topMargin", "bottomMargin" };
constexpr Axis horizontal { "contentX", "originX", "contentWidth", "leftMargin", "rightMargin" };

qreal number(const QQuickItem* item, const char* name)
{
    return item->property(name).toReal();
}

// Moves `flickable` along `axis` so that the span [start, end), in the flickable's own coordinates,
// is shown, by as little as it takes; the start wins when the span is longer than the view.
void show(QQuickItem* flickable, const Axis& axis, qreal start, qreal end, qreal viewSize)
{
    qreal shift = 0;
    if (end > viewSize)
        shift = end - viewSize;
    if (start - shift < 0)
        shift = start;
    if (shift == 0)
        return;
    const qreal position = number(flickable, axis.position);
    const qreal first = number(flickable, axis.origin) - number(flickable, axis.startMargin);
    const qreal last = number(flickable, axis.origin) + number(flickable, axis.contentSize)
        + number(flickable, axis.endMargin) - viewSize;
    const qreal wanted = std::clamp(position + shift, first, std::max(first, last));
    if (wanted != position)
        flickable->setProperty(axis.position, wanted);
}

// Scrolls every scrolling area that holds `focused`, innermost first.
void bringIntoView(QQuickItem* focused)
{
    const QRectF area = focused->boundingRect().adjusted(-ringRoom, -ringRoom, ringRoom, ringRoom);
    for (QQuickItem* ancestor = focused->parentItem(); ancestor; ancestor = ancestor->parentItem()) {
        if (!ancestor->inherits("QQuickFlickable"))
            continue;
        const QRectF shown = focused->mapRectToItem(ancestor, area);
        show(ancestor, vertical, shown.top(), shown.bottom(), ancestor->height());
        show(ancestor, horizontal, shown.left(), shown.right(), ancestor->width());
    }
}

class FocusFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::FocusIn)
            return false;
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason)
            return false;
        auto* item = qobject_cast<QQuickItem*>(watched);
        if (item && item->window() && item->window()->activeFocusItem() == item)
            bringIntoView(item);
        return false;
    }
};

} // namespace

void TabFocusInView::install()
{
    installApplicationEventFilterOnce<FocusFilter>();
}
