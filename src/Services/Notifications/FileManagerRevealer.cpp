/*
 * Asks the desktop's file manager service over D-Bus to show items. When that call ends in an
 * error, it opens the first item's parent folder through the FolderOpening fallback instead. It
 * emits nothingShown when there is no fallback or when the fallback reports a failure. The call is
 * asynchronous, and its watcher and callbacks run on this object's thread.
 */
#include "Services/Notifications/FileManagerRevealer.h"

#include "Shared/Foundation/StandardizedPath.h"
#include "Shared/Logging/Log.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

namespace {
// Starting a file manager through bus activation can take a while.
constexpr int showItemsTimeoutMilliseconds = 20'000;
}

FileManagerRevealer::FileManagerRevealer(QDBusConnection connection, std::shared_ptr<FolderOpening> fallback)
    : m_connection(std::move(connection)), m_fallback(std::move(fallback))
{
}

void FileManagerRevealer::reveal(const QString& path)
{
    revealAll({path});
}

void FileManagerRevealer::revealAll(const QStringList& paths)
{
    // An empty list sends no request and never reaches the fallback.
    if (paths.isEmpty())
        return;
    QStringList items;
    QStringList uris;
    for (const QString& path : paths) {
        items.append(StandardizedPath::of(path));
        uris.append(QUrl::fromLocalFile(items.last()).toString(QUrl::FullyEncoded));
    }
    auto call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("ShowItems"));
    // The second argument is the startup id, sent empty.
    call << uris << QString();
    auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call, showItemsTimeoutMilliseconds), this);
    // Only the first standardized item is captured, because its parent is the folder the fallback
    // opens.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, item = items.first()](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        if (!finished->isError())
            return;
        qCInfo(Log::notifications) << "No file manager revealed the folder (" << finished->error().name() << "); opening its parent";
        const QString parent = QFileInfo(item).dir().path();
        if (!m_fallback) {
            emit nothingShown(item, parent, QStringLiteral("Nothing else can open folders."));
            return;
        }
        // The fallback's answer may arrive after this revealer is gone. The callback therefore
        // holds a QPointer and emits only while the revealer exists and a failure was reported.
        m_fallback->openFolder(parent, [self = QPointer(this), item, parent](const std::optional<QString>& failure) {
            if (!failure || !self)
                return;
            qCWarning(Log::notifications).noquote()
                << QStringLiteral("Nothing showed %1: no file manager answered, and %2 did not open: %3").arg(item, parent, *failure);
            emit self->nothingShown(item, parent, *failure);
        });
    });
}
