#pragma once

#include <QObject>
#include <QVariantList>

class AppModel;
class ModelDoubles;

// Puts the application model of the view tests into the state a test needs, from QML
// (`import TallowmereTesting`), and back into the common fixture state with reset().
class ViewFixture : public QObject {
    Q_OBJECT

public:
    ViewFixture(ModelDoubles& doubles, AppModel& model, QObject* parent = nullptr);

    // The common state: a low reading (100 GB free of 500 GB), thresholds of 200 GB and 50 GB,
    // the main worktree of /src/app and one linked worktree with changes; no history, no error,
    // no sizing.
    Q_INVOKABLE void reset();
    // Waits until no command of the model is running or has a result still to apply.
    Q_INVOKABLE void settle();

    // A reading of the volume "Disk", now.
    Q_INVOKABLE void setStorage(double availableBytes, double totalBytes);
    Q_INVOKABLE void clearStorage();
    Q_INVOKABLE void setStorageError(const QString& text);
    // Samples as [minutes before now, free bytes], oldest first; the volume holds 500 GB.
    Q_INVOKABLE void setHistory(const QVariantList& samples);
    // Worktrees as {root, name, safety (raw), size, main, pinned}.
    Q_INVOKABLE void setWorktrees(const QVariantList& worktrees);
    Q_INVOKABLE void setSizing(int completed, int total);
    Q_INVOKABLE void clearSizing();
    Q_INVOKABLE void setRefreshingWorktrees(bool refreshing);
    // Moves the model's clock on by `minutes`, then ticks the relative times as the model's timer
    // does, so texts relative to now can be seen to move on without waiting.
    Q_INVOKABLE void passMinutes(int minutes);
    // A cleanup running at `stage` (raw value); empty: none.
    Q_INVOKABLE void setActiveCleanup(const QString& stage);
    // A store file that could not be read, and where it was set aside (empty: not yet).
    Q_INVOKABLE void noteUnreadableFile(const QString& path, const QString& problem, const QString& setAsidePath);
    // What the capacity reader was asked and which commands ran since the last reset, in order.
    Q_INVOKABLE QStringList events() const;

    ModelDoubles& doubles() const { return m_doubles; }

private:
    ModelDoubles& m_doubles;
    AppModel& m_model;
    qsizetype m_eventsBefore = 0;
};
