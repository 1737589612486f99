/*
 * Numbers each folder request and delivers its answer through a queued signal.
 */
#include "App/FolderImporter.h"

#include <QJSEngine>

void FolderImporter::setInstance(FolderImporter* importer)
{
    s_instance = importer;
}

FolderImporter* FolderImporter::create(QQmlEngine*, QJSEngine* scriptEngine)
{
    Q_ASSERT_X(s_instance, "FolderImporter::create", "setInstance must be called before QML uses FolderImporter");
    scriptEngine->setObjectOwnership(s_instance, QJSEngine::CppOwnership);
    return s_instance;
}

int FolderImporter::open()
{
    // Pre-incrementing from 0 makes the first request 1, so 0 never names one.
    const int request = ++m_lastRequest;
    present(request);
    return request;
}

void FolderImporter::answerChosen(int request, const QStringList& paths)
{
    // Queued, so the signal fires from the event loop after open() has returned its number, even
    // when present answers at once.
    QMetaObject::invokeMethod(this, [this, request, paths] { emit foldersChosen(request, paths); }, Qt::QueuedConnection);
}

void FolderImporter::answerDismissed(int request)
{
    QMetaObject::invokeMethod(this, [this, request] { emit dismissed(request); }, Qt::QueuedConnection);
}
