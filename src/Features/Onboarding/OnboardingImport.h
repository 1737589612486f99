#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>

class AppModel;

// What the first-run sheet does with the folders chosen in the importer: adds them to the watched
// folders one after another, in the importer's order, then refreshes the worktrees with their
// sizes once (an empty choice refreshes only). The work goes on when the sheet closes.
class OnboardingImport : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit OnboardingImport(QObject* parent = nullptr);

    Q_INVOKABLE QFuture<void> addFolders(const QStringList& paths);

    // The model's commands unless a test gives others.
    using AddFolder = std::function<QFuture<void>(const QString& path)>;
    using RefreshWorktrees = std::function<QFuture<void>(bool includeSizes)>;
    void setCommands(QObject* context, AddFolder add, RefreshWorktrees refresh);

private:
    QPointer<QObject> m_context;
    AddFolder m_add;
    RefreshWorktrees m_refresh;
};
