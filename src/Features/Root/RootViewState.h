#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

class AppModel;

// What the main window's content decides beyond the section shown: the storage status under the
// sidebar, and the work done each time the window comes on screen (load the worktrees when
// folders are watched but none is known yet, then ask for onboarding unless it was completed).
class RootViewState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AppModel* model READ model WRITE setModel NOTIFY modelChanged REQUIRED)
    Q_PROPERTY(bool showOnboarding READ showOnboarding NOTIFY showOnboardingChanged)
    // Only while the storage level is warning or critical.
    Q_PROPERTY(bool showsStorageStatus READ showsStorageStatus NOTIFY storageStatusChanged)
    // The level's raw value, title and symbol, and "<bytes> free" (or "— free" without a reading).
    Q_PROPERTY(QString storageStatusLevel READ storageStatusLevel NOTIFY storageStatusChanged)
    Q_PROPERTY(QString storageStatusTitle READ storageStatusTitle NOTIFY storageStatusChanged)
    Q_PROPERTY(QString storageStatusSymbol READ storageStatusSymbol NOTIFY storageStatusChanged)
    Q_PROPERTY(QString storageStatusFreeText READ storageStatusFreeText NOTIFY storageStatusChanged)

public:
    using QObject::QObject;

    AppModel* model() const { return m_model; }
    void setModel(AppModel* model);

    bool showOnboarding() const { return m_showOnboarding; }
    bool showsStorageStatus() const;
    QString storageStatusLevel() const;
    QString storageStatusTitle() const;
    QString storageStatusSymbol() const;
    QString storageStatusFreeText() const;

    // Runs each time the window's content comes on screen. With folders watched and no worktree
    // known, refreshes the worktrees with their sizes and only then decides on onboarding.
    Q_INVOKABLE void appear();
    // The window came on screen: starts the model, and appears once start-up has loaded the
    // watched folders, so a launch with folders and no worktree known finds them at once.
    Q_INVOKABLE void startAndAppear();
    // The onboarding sheet went away (its own done action has stored the setting).
    Q_INVOKABLE void onboardingDismissed();

    // What appear() calls to refresh the worktrees (with sizes: true); the model's command unless
    // a test gives another.
    using WorktreeRefresh = std::function<QFuture<void>(bool includeSizes)>;
    void setWorktreeRefresh(WorktreeRefresh refresh) { m_refreshWorktrees = std::move(refresh); }

signals:
    void modelChanged();
    void showOnboardingChanged();
    void storageStatusChanged();

private:
    void setShowOnboarding(bool value);

    QPointer<AppModel> m_model;
    WorktreeRefresh m_refreshWorktrees;
    bool m_showOnboarding = false;
    // A newer appearance takes over from one still waiting for its refresh.
    int m_appearance = 0;
};
