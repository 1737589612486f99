#pragma once

#include "ApplicationModel/Lists/RowListModel.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>

// Moves the relative times on screen on ("Scanned 5 min. ago", "archived 2 min. ago"): every half
// minute it has the lists it follows announce their relative texts changed, and says so itself for
// the texts QML builds. Each text reads "now" afresh when it is built, so a tick only has to come
// often enough for no minute to be skipped.
class RelativeTimeTicker final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds interval{30'000};

    explicit RelativeTimeTicker(QObject* parent = nullptr);

    void follow(RowListModel* list);
    const QTimer& timer() const { return m_timer; }
    // What the timer does each interval.
    void tick();

signals:
    void ticked();

private:
    QTimer m_timer;
    QList<QPointer<RowListModel>> m_lists;
};
