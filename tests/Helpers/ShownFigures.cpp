#include "ShownFigures.h"

#include "ApplicationModel/AppModel.h"
#include "Models/ProjectUsage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QJsonValue optionalBytes(const std::optional<qint64>& bytes)
{
    return bytes ? QJsonValue(double(*bytes)) : QJsonValue(QJsonValue::Null);
}

} // namespace

QByteArray ShownFigures::json(const AppModel& model)
{
    QJsonArray worktrees;
    for (const Worktree& worktree : model.worktrees())
        worktrees.append(QJsonObject{{QStringLiteral("path"), worktree.path}, {QStringLiteral("sizeBytes"), double(worktree.sizeBytes)}});
    QJsonArray projects;
    for (const ProjectUsage& project : model.projects()) {
        QJsonArray paths;
        for (const Worktree& worktree : project.worktrees)
            paths.append(worktree.path);
        projects.append(QJsonObject{{QStringLiteral("name"), project.name},
                                    {QStringLiteral("totalBytes"), double(project.totalBytes())},
                                    {QStringLiteral("worktreePaths"), paths}});
    }
    QJsonArray folders;
    for (const WatchedFolder& folder : model.watchedFolders()) {
        folders.append(QJsonObject{
            {QStringLiteral("path"), folder.path},
            {QStringLiteral("sizeBytes"), optionalBytes(folder.lastKnownSizeBytes)},
            {QStringLiteral("lastScanAt"),
             folder.lastScanAt ? QJsonValue(folder.lastScanAt->toString(Qt::ISODate)) : QJsonValue(QJsonValue::Null)},
        });
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("worktrees"), worktrees},
                                     {QStringLiteral("projects"), projects},
                                     {QStringLiteral("watchedFolders"), folders}})
        .toJson(QJsonDocument::Indented);
}
