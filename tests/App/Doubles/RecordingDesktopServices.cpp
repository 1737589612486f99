#include "App/Doubles/RecordingDesktopServices.h"

#include "Shared/Foundation/WebAddress.h"

void RecordingDesktopServices::clear()
{
    m_calls.clear();
    emit callsChanged();
}

void RecordingDesktopServices::record(const QString& call)
{
    m_calls.append(call);
    emit callsChanged();
}

void RecordingDesktopServices::copyText(const QString& text) { record(QStringLiteral("copyText ") + text); }
void RecordingDesktopServices::reveal(const QStringList& paths) { record(QStringLiteral("reveal ") + paths.join(u'|')); }

bool RecordingDesktopServices::openTerminal(const QString& folder)
{
    record(QStringLiteral("openTerminal ") + folder);
    return true;
}

bool RecordingDesktopServices::openUrl(const QString& url)
{
    record(QStringLiteral("openUrl ") + url);
    return isWebAddress(url);
}

void RecordingDesktopServices::showMainWindow() { record(QStringLiteral("showMainWindow")); }
void RecordingDesktopServices::quit() { record(QStringLiteral("quit")); }
