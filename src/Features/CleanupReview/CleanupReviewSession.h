#pragma once

#include "ApplicationModel/Values/WorktreeValue.h"
#include "Features/CleanupReview/CleanupReviewOptions.h"
#include "Models/CleanupReceipt.h"
#include "Models/Worktree.h"
#include "Services/Cleanup/CleanupPlan.h"
#include "Services/Cleanup/Run/CleanupPreflightReport.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <stop_token>
#include <vector>

class AppModel;

// One preserve-and-clean as the review sheet follows it: the default plan and the preflight of
// the reviewed worktree, the four choices the user may change, the run and its receipt. The sheet
// makes one per presentation and goes with it: the preflight's and the run's results come back
// to this object only, so once it is gone they are dropped while the model finishes the run.
// Lives on the GUI thread; runs nothing itself.
class CleanupReviewSession : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // Set once, before begin(): the worktree as the screen handed it over.
    // The application model the review plans and runs with; the sheet hands it.
    Q_PROPERTY(AppModel* model READ model WRITE setModel NOTIFY modelChanged REQUIRED)
    Q_PROPERTY(WorktreeValue worktree READ worktreeValue WRITE setWorktreeValue NOTIFY worktreeChanged)
    // "checking", "blocked", "review", "running" or "finished".
    Q_PROPERTY(QString phase READ phaseRaw NOTIFY phaseChanged)
    // What the check waits for while checking: "Checking the worktree…", then which remote it
    // asks and what.
    Q_PROPERTY(QString checkingText READ checkingText NOTIFY checkingTextChanged)
    // Why the preflight stopped the cleanup; empty unless blocked.
    Q_PROPERTY(QString blockedMessage READ blockedMessage NOTIFY phaseChanged)

    Q_PROPERTY(bool hasPlan READ hasPlan NOTIFY planChanged)
    Q_PROPERTY(bool requiresPreservation READ requiresPreservation NOTIFY planChanged)
    Q_PROPERTY(QString recoveryBranch READ recoveryBranch NOTIFY planChanged)
    // Empty when the plan names no remote.
    Q_PROPERTY(QString remoteName READ remoteName NOTIFY planChanged)
    Q_PROPERTY(QStringList warnings READ warnings NOTIFY reportChanged)
    // Empty when the preflight resolved none.
    Q_PROPERTY(QString resolvedBaseBranch READ resolvedBaseBranch NOTIFY reportChanged)
    // A draft pull request can be opened: a base branch is known and nothing withholds one (a
    // merged pull request holding HEAD, a repository or fork owner the remotes do not tell; the
    // warnings say which).
    Q_PROPERTY(bool pullRequestOffered READ pullRequestOffered NOTIFY reportChanged)
    // The repository an offered draft pull request opens in ("<owner>/<name>"), which then holds
    // the recovery commit too; empty when none is offered or its remote's address does not name one.
    Q_PROPERTY(QString pullRequestRepository READ pullRequestRepository NOTIFY reportChanged)
    // The plan preserves nothing, yet the run pushes the worktree's commit (see CleanupPreflightReport).
    Q_PROPERTY(bool pushesUnconfirmedCommit READ pushesUnconfirmedCommit NOTIFY reportChanged)
    // What a plan that preserves nothing keeps on the remote (see CleanupReviewText::remoteCopyLine).
    Q_PROPERTY(QString remoteCopyText READ remoteCopyText NOTIFY reportChanged)

    Q_PROPERTY(bool includeUntracked READ includeUntracked WRITE setIncludeUntracked NOTIFY optionsChanged)
    Q_PROPERTY(bool includeSensitiveInVault READ includeSensitiveInVault WRITE setIncludeSensitiveInVault NOTIFY optionsChanged)
    Q_PROPERTY(bool createPullRequest READ createPullRequest WRITE setCreatePullRequest NOTIFY optionsChanged)
    Q_PROPERTY(QString commitMessage READ commitMessage WRITE setCommitMessage NOTIFY optionsChanged)
    // "Preserve & Clean" may be pressed: a plan is held and a commit would get a message.
    Q_PROPERTY(bool canStart READ canStart NOTIFY canStartChanged)
    // Why it may not: empty unless the commit message is blank with something to commit.
    Q_PROPERTY(QString commitMessageHint READ commitMessageHint NOTIFY canStartChanged)
    // Empty unless untracked files stay in the worktree (left out of the commit, or sensitive ones
    // not copied to the Recovery Vault), so git will refuse to remove the worktree.
    Q_PROPERTY(QString untrackedWarning READ untrackedWarning NOTIFY optionsChanged)

    // The review's lists, from the worktree as handed over (see CleanupReviewText).
    Q_PROPERTY(QVariantList foundRows READ foundRows NOTIFY worktreeChanged)
    // The untracked files the commit takes, as the options leave them.
    Q_PROPERTY(QVariantList committedUntrackedLines READ committedUntrackedLines NOTIFY optionsChanged)
    // As the vault toggle leaves them.
    Q_PROPERTY(QVariantList sensitiveLines READ sensitiveLines NOTIFY sensitiveLinesChanged)
    Q_PROPERTY(QString sensitiveHeading READ sensitiveHeading NOTIFY worktreeChanged)
    // Sensitive entries join the rebuildable and unknown ones when the Recovery Vault is not chosen.
    Q_PROPERTY(QVariantList disappearingLines READ disappearingLines NOTIFY disappearingLinesChanged)

    // The checklist: each {stage, title, state ("done", "inProgress", "pending"), accessibilityValue,
    // detail (empty unless in progress)}, following the model's active cleanup.
    Q_PROPERTY(QVariantList stageRows READ stageRows NOTIFY stageRowsChanged)

    // A cleanupReceipt, or null.
    Q_PROPERTY(QVariant receipt READ receiptValue NOTIFY receiptChanged)
    Q_PROPERTY(QString outcomeTitle READ outcomeTitle NOTIFY receiptChanged)
    Q_PROPERTY(QString outcomeSymbol READ outcomeSymbol NOTIFY receiptChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY receiptChanged)
    Q_PROPERTY(QString partialNote READ partialNote NOTIFY receiptChanged)
    // The receipt's word on a remote copy checked against the last fetch only; empty otherwise.
    Q_PROPERTY(QString remoteCopyNote READ remoteCopyNote NOTIFY receiptChanged)
    // The receipt's word on a draft pull request the run did not open though asked to; empty otherwise.
    Q_PROPERTY(QString pullRequestWithheld READ pullRequestWithheld NOTIFY receiptChanged)
    Q_PROPERTY(QVariantList receiptRows READ receiptRows NOTIFY receiptChanged)

public:
    enum class Phase { blocked, checking, review, running, finished };

    // For QML, which sets the model.
    explicit CleanupReviewSession(QObject* parent = nullptr);
    CleanupReviewSession(AppModel& model, const Worktree& worktree, QObject* parent = nullptr);
    // Ends the preflight's wait on a remote, if it still waits: nothing is changed.
    ~CleanupReviewSession() override;

    // Makes the default plan and takes the options from it, then asks for the preflight; only
    // the first call, while checking, does anything.
    Q_INVOKABLE void begin();
    // Hands the plan, changed by the options, to the model's run; does nothing unless reviewing
    // with canStart.
    Q_INVOKABLE void start();

    Phase phase() const { return m_phase; }
    const Worktree& worktree() const { return m_worktree; }
    const std::optional<CleanupPlan>& plan() const { return m_plan; }
    const std::optional<CleanupPreflightReport>& report() const { return m_report; }
    const CleanupReviewOptions& options() const { return m_options; }
    // The plan handed to the run.
    const std::optional<CleanupPlan>& startedPlan() const { return m_startedPlan; }
    const std::optional<CleanupReceipt>& receipt() const { return m_receipt; }

    WorktreeValue worktreeValue() const { return WorktreeValue(m_worktree); }
    void setWorktreeValue(const WorktreeValue& value);
    QString phaseRaw() const;
    QString blockedMessage() const { return m_blockedMessage; }
    QString checkingText() const { return m_checkingText; }
    bool hasPlan() const { return m_plan.has_value(); }
    bool requiresPreservation() const { return m_plan && m_plan->requiresPreservation(); }
    QString recoveryBranch() const;
    QString remoteName() const;
    QStringList warnings() const;
    QString resolvedBaseBranch() const;
    bool pullRequestOffered() const
    {
        return m_report && m_report->resolvedBaseBranch && !m_report->pullRequestWithheld;
    }
    QString pullRequestRepository() const;
    bool pushesUnconfirmedCommit() const { return m_report && m_report->pushesUnconfirmedCommit; }
    QString remoteCopyText() const;
    bool includeUntracked() const { return m_options.includeUntracked; }
    void setIncludeUntracked(bool value);
    bool includeSensitiveInVault() const { return m_options.includeSensitiveInVault; }
    void setIncludeSensitiveInVault(bool value);
    bool createPullRequest() const { return m_options.createPullRequest; }
    void setCreatePullRequest(bool value);
    QString commitMessage() const { return m_options.commitMessage; }
    void setCommitMessage(const QString& value);
    bool canStart() const;
    QString commitMessageHint() const;
    QString untrackedWarning() const;
    QVariantList foundRows() const;
    QVariantList committedUntrackedLines() const;
    QVariantList sensitiveLines() const;
    QString sensitiveHeading() const;
    QVariantList disappearingLines() const;
    QVariantList stageRows() const;
    QVariant receiptValue() const;
    QString outcomeTitle() const;
    QString outcomeSymbol() const;
    QString errorText() const;
    QString partialNote() const;
    QString remoteCopyNote() const;
    QString pullRequestWithheld() const;
    QVariantList receiptRows() const;

    AppModel* model() const { return m_model; }
    // Only before the review has begun.
    void setModel(AppModel* model);

signals:
    void modelChanged();
    void checkingTextChanged();
    void worktreeChanged();
    void phaseChanged();
    void planChanged();
    void reportChanged();
    void optionsChanged();
    void disappearingLinesChanged();
    void sensitiveLinesChanged();
    void canStartChanged();
    void stageRowsChanged();
    void receiptChanged();

private:
    void setPhase(Phase phase, const QString& blockedMessage = {});
    // The reviewed worktree's status as the preflight read it through the repository's own filters.
    void takeStatusThroughFilters(const GitStatusSummary& status);
    void setOptions(const CleanupReviewOptions& options);
    void followActiveCleanup();

    QPointer<AppModel> m_model;
    Worktree m_worktree;
    Phase m_phase = Phase::checking;
    QString m_blockedMessage;
    QString m_checkingText = QStringLiteral("Checking the worktree\u2026");
    // Stops the preflight when the session goes.
    std::stop_source m_stop;
    bool m_begun = false;
    std::optional<CleanupPlan> m_plan;
    std::optional<CleanupPreflightReport> m_report;
    CleanupReviewOptions m_options;
    bool m_canStart = false;
    std::optional<CleanupPlan> m_startedPlan;
    // The run reported the remote verification, which follows only a push that went through.
    bool m_pushed = false;
    // The stages the run reported so far, in order.
    std::vector<CleanupStage> m_reachedStages;
    std::optional<CleanupReceipt> m_receipt;
};
