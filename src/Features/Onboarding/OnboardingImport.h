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

    // Whose commands it gives: the view hands it the application model.
    Q_PROPERTY(AppModel* model READ model WRITE setModel NOTIFY modelChanged REQUIRED)

public:
    using QObject::QObject;

    AppModel* model() const { return m_model; }
    void setModel(AppModel* model);

    Q_INVOKABLE QFuture<void> addFolders(const QStringList& paths);

    // The model's commands unless a test gives others.
    using AddFolder = std::function<QFuture<void>(const QString& path)>;
    using RefreshWorktrees = std::function<QFuture<void>(bool includeSizes)>;
    void setCommands(QObject* context, AddFolder add, RefreshWorktrees refresh);

signals:
    void modelChanged();

private:
    QPointer<AppModel> m_model;
    QPointer<QObject> m_context;
    AddFolder m_add;
    RefreshWorktrees m_refresh;
};
