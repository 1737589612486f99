#include "ApplicationModel/RelativeTimeTicker.h"

RelativeTimeTicker::RelativeTimeTicker(QObject* parent) : QObject(parent)
{
    m_timer.setObjectName(QStringLiteral("relativeTimeTimer"));
    m_timer.setInterval(interval);
    // Coarse timers may fire up to 5 % late; half a minute still leaves no minute unshown.
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &RelativeTimeTicker::tick);
    m_timer.start();
}

void RelativeTimeTicker::follow(RowListModel* list)
{
    m_lists.append(list);
}

void RelativeTimeTicker::tick()
{
    for (const QPointer<RowListModel>& list : std::as_const(m_lists)) {
        if (list)
            list->advanceRelativeTimes();
    }
    emit ticked();
}
