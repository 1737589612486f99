#pragma once

#include "App/DesktopServices.h"

#include <QStringList>

// Desktop services that only record what the views asked for, one line per call
// ("copyText <text>", "reveal <path>|<path>", "openUrl <url>", ...). QML reads `calls`.
class RecordingDesktopServices final : public DesktopServices {
    Q_OBJECT
    Q_PROPERTY(QStringList calls READ calls NOTIFY callsChanged)

public:
    using DesktopServices::DesktopServices;

    QStringList calls() const { return m_calls; }
    Q_INVOKABLE void clear();

    void copyText(const QString& text) override;
    void reveal(const QStringList& paths) override;
    bool openTerminal(const QString& folder) override;
    bool openUrl(const QString& url) override;
    void showMainWindow() override;
    void quit() override;

signals:
    void callsChanged();

private:
    void record(const QString& call);
    QStringList m_calls;
};
