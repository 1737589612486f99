/*
 * Drives one review sheet through its phases. begin() makes the model's default plan, seeds the
 * options from it and awaits the model's preflight; the report then moves the phase to review or
 * blocked. start() applies the options to the plan and hands it to the model's run, and the
 * receipt ends in finished. Each option setter copies the options, changes one field and goes
 * through setOptions, which recomputes canStart against the held plan. While running, the model's
 * active-cleanup signal feeds the reached stages and the pushed flag that the checklist and
 * partial note read; the getters return empty values while plan, report or receipt are absent.
 */
#include "Features/CleanupReview/CleanupReviewSession.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/ChangeTest.h"
#include "ApplicationModel/Values/CleanupReceiptValue.h"
#include "ApplicationModel/Values/QmlValue.h"
#include "Features/CleanupReview/CleanupReviewText.h"
#include "Features/CleanupReview/CleanupStageRows.h"

#include <QVariantMap>

#include <algorithm>
#include <limits>

// Relays the signals the derived lists depend on: disappearingLines reads the worktree, options
// and report, and sensitiveLines reads the worktree and options. The worktree may arrive later
// through the property here, so its changes are relayed too.
CleanupReviewSession::CleanupReviewSession(QObject* parent) : QObject(parent)
{
    connect(this, &CleanupReviewSession::worktreeChanged, this, &CleanupReviewSession::disappearingLinesChanged);
    connect(this, &CleanupReviewSession::optionsChanged, this, &CleanupReviewSession::disappearingLinesChanged);
    connect(this, &CleanupReviewSession::reportChanged, this, &CleanupReviewSession::disappearingLinesChanged);
    connect(this, &CleanupReviewSession::worktreeChanged, this, &CleanupReviewSession::sensitiveLinesChanged);
    connect(this, &CleanupReviewSession::optionsChanged, this, &CleanupReviewSession::sensitiveLinesChanged);
}

// The worktree is taken at construction, so only option and report changes are relayed; the model
// is given here rather than through setModel, so its active cleanup is followed from the start.
CleanupReviewSession::CleanupReviewSession(AppModel& model, const Worktree& worktree, QObject* parent)
    : QObject(parent), m_model(&model), m_worktree(worktree)
{
    connect(this, &CleanupReviewSession::optionsChanged, this, &CleanupReviewSession::disappearingLinesChanged);
    connect(this, &CleanupReviewSession::reportChanged, this, &CleanupReviewSession::disappearingLinesChanged);
    connect(this, &CleanupReviewSession::optionsChanged, this, &CleanupReviewSession::sensitiveLinesChanged);
    connect(m_model, &AppModel::activeCleanupChanged, this, &CleanupReviewSession::followActiveCleanup);
}

CleanupReviewSession::~CleanupReviewSession()
{
    // Signals the token handed to the preflight in begin(); continuations given this object as
    // context do not run once it is gone.
    m_stop.request_stop();
}

void CleanupReviewSession::setModel(AppModel* model)
{
    // Once begun, the plan and preflight belong to this model, so it is no longer replaced;
    // setting the same model emits nothing.
    if (m_begun || m_model == model)
        return;
    // Drops only this session's connections to the old model, so its active-cleanup changes stop
    // reaching followActiveCleanup.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (m_model)
        connect(m_model, &AppModel::activeCleanupChanged, this, &CleanupReviewSession::followActiveCleanup);
    emit modelChanged();
}

void CleanupReviewSession::setWorktreeValue(const WorktreeValue& value)
{
    // The plan and preflight were made from this worktree, so it cannot change after begin().
    if (m_begun)
        return;
    assignIfChanged(m_worktree, value.worktree(), this, &CleanupReviewSession::worktreeChanged);
}

void CleanupReviewSession::begin()
{
    // Runs once: m_begun guards repeats, and without a model there is nothing to plan with, so a
    // call before the model is set does nothing.
    if (m_begun || !m_model)
        return;
    m_begun = true;

    // The plan and the options it sets are in place before the preflight is awaited.
    m_plan = m_model->makePlan(m_worktree);
    // The toggles keep their current values, but the message and pull-request choice come from the
    // plan, so the review opens with what the plan would do.
    CleanupReviewOptions options = m_options;
    options.commitMessage = m_plan->commitMessage;
    options.createPullRequest = m_plan->createPullRequest;
    // planChanged goes first, and setOptions computes canStart against m_plan, which now exists.
    emit planChanged();
    setOptions(options);

    // The progress callback may fire after the session is gone, so it holds a guarded pointer and
    // writes nothing once that is null.
    QPointer<CleanupReviewSession> self(this);
    const auto waitingFor = [self](const QString& words) {
        if (self)
            assignIfChanged(self->m_checkingText, words, self.data(), &CleanupReviewSession::checkingTextChanged);
    };
    // With this object as context the continuation runs on its thread; the stop token lets the
    // destructor end the wait early.
    m_model->preflight(m_worktree, waitingFor, m_stop.get_token()).then(this, [this](const CleanupPreflightReport& report) {
        m_report = report;
        // Its files under the repository's own filters read as the run's git add reads them: the
        // review shows, and the plan commits, what that read found changed.
        if (report.statusThroughFilters)
            takeStatusThroughFilters(*report.statusThroughFilters);
        // Where the plan's name is taken (another worktree's run of the same second), the review
        // shows the name the run takes.
        if (m_plan && report.recoveryBranch && *report.recoveryBranch != m_plan->recoveryBranch) {
            // Example: the plan named a branch that the preflight found taken and reported
            // another. The plan takes the reported name, so start() hands the run the name the
            // review showed.
            m_plan->recoveryBranch = *report.recoveryBranch;
            emit planChanged();
        }
        // The report is in place before the phase moves, so report-bound properties are current
        // when the sheet switches to review or blocked.
        emit reportChanged();
        if (report.passed)
            setPhase(Phase::review);
        else
            setPhase(Phase::blocked, CleanupReviewText::blockedMessage(report));
    });
}

void CleanupReviewSession::start()
{
    // Every guard must hold. A second press after the phase has moved to running does nothing.
    if (m_phase != Phase::review || !m_plan || !canStart() || !m_model)
        return;
    // A draft the review showed off (withheld, or no base branch) is not asked of the run either.
    m_startedPlan = m_options.applied(*m_plan, m_model->githubStatus().isAuthenticated() && pullRequestOffered());
    // The pushed flag and reached stages start empty for this run, so the checklist and partial
    // note reflect only what this run reports.
    m_pushed = false;
    m_reachedStages.clear();
    setPhase(Phase::running);
    // The receipt may be absent; finished follows either way, and the receipt getters then return
    // empty values.
    m_model->execute(*m_startedPlan).then(this, [this](const std::optional<CleanupReceipt>& receipt) {
        m_receipt = receipt;
        emit receiptChanged();
        setPhase(Phase::finished);
    });
}

void CleanupReviewSession::takeStatusThroughFilters(const GitStatusSummary& status)
{
    // The session's worktree takes the filtered status so the found rows show it; the plan's copy
    // and its tracked paths follow only when a plan exists.
    m_worktree.status = status;
    emit worktreeChanged();
    if (m_plan) {
        m_plan->worktree.status = status;
        m_plan->trackedPathsToCommit = status.changedPaths;
        emit planChanged();
        // Re-applies the same options so canStart is recomputed against the plan's new paths.
        setOptions(m_options);
    }
}

void CleanupReviewSession::setPhase(Phase phase, const QString& blockedMessage)
{
    // A repeated phase with the same message emits nothing. A new blocked message alone still
    // emits, since blockedMessage shares phaseChanged.
    if (m_phase == phase && m_blockedMessage == blockedMessage)
        return;
    m_phase = phase;
    m_blockedMessage = blockedMessage;
    emit phaseChanged();
}

void CleanupReviewSession::setOptions(const CleanupReviewOptions& options)
{
    assignIfChanged(m_options, options, this, &CleanupReviewSession::optionsChanged);
    // Without a plan no start is allowed, so canStart stays false until begin() sets the plan.
    const bool allowed = m_plan && m_options.allowsStart(*m_plan);
    assignIfChanged(m_canStart, allowed, this, &CleanupReviewSession::canStartChanged);
}

void CleanupReviewSession::followActiveCleanup()
{
    // Stage reports count only while this session's run is going; this slot is connected only to a
    // set model.
    if (m_phase != Phase::running)
        return;
    const auto& active = m_model->activeCleanup();
    // Reaching remote verification marks the push as done; partialNote then says the work was
    // pushed.
    if (active && active->stage == CleanupStage::verifyingRemote)
        m_pushed = true;
    // Each stage is kept once, in the order first reported, even if the model reports it again.
    if (active && std::ranges::find(m_reachedStages, active->stage) == m_reachedStages.end())
        m_reachedStages.push_back(active->stage);
    emit stageRowsChanged();
}

QString CleanupReviewSession::phaseRaw() const
{
    switch (m_phase) {
    case Phase::blocked:
        return QStringLiteral("blocked");
    case Phase::checking:
        return QStringLiteral("checking");
    case Phase::review:
        return QStringLiteral("review");
    case Phase::running:
        return QStringLiteral("running");
    case Phase::finished:
        break;
    }
    return QStringLiteral("finished");
}

QString CleanupReviewSession::recoveryBranch() const
{
    // Empty until begin() makes a plan.
    return m_plan ? m_plan->recoveryBranch : QString();
}

QString CleanupReviewSession::remoteName() const
{
    return m_plan ? m_plan->remoteName.value_or(QString()) : QString();
}

QStringList CleanupReviewSession::warnings() const
{
    return m_report ? m_report->warnings : QStringList();
}

QString CleanupReviewSession::resolvedBaseBranch() const
{
    return m_report ? m_report->resolvedBaseBranch.value_or(QString()) : QString();
}

QString CleanupReviewSession::pullRequestRepository() const
{
    // The report is dereferenced only after pullRequestOffered has confirmed it exists.
    if (!pullRequestOffered() || !m_report->pullRequestTarget)
        return {};
    return m_report->pullRequestTarget->repository.value_or(QString());
}

QString CleanupReviewSession::remoteCopyText() const
{
    // When the report carries a note checked against the last fetch, remoteCopyLine returns that
    // instead of the other arguments.
    return CleanupReviewText::remoteCopyLine(pushesUnconfirmedCommit(), recoveryBranch(), remoteName(),
                                             m_report ? m_report->remoteCopyAsOfLastFetch : std::nullopt);
}

QString CleanupReviewSession::remoteCopyNote() const
{
    return m_receipt ? m_receipt->remoteCopyNote.value_or(QString()) : QString();
}

QString CleanupReviewSession::pullRequestWithheld() const
{
    return m_receipt ? m_receipt->pullRequestWithheld.value_or(QString()) : QString();
}

void CleanupReviewSession::setIncludeUntracked(bool value)
{
    // Each setter changes one field of a copy, so setOptions compares the whole and recomputes
    // canStart in one place.
    CleanupReviewOptions options = m_options;
    options.includeUntracked = value;
    setOptions(options);
}

void CleanupReviewSession::setIncludeSensitiveInVault(bool value)
{
    CleanupReviewOptions options = m_options;
    options.includeSensitiveInVault = value;
    setOptions(options);
}

void CleanupReviewSession::setCreatePullRequest(bool value)
{
    CleanupReviewOptions options = m_options;
    options.createPullRequest = value;
    setOptions(options);
}

void CleanupReviewSession::setCommitMessage(const QString& value)
{
    CleanupReviewOptions options = m_options;
    options.commitMessage = value;
    setOptions(options);
}

bool CleanupReviewSession::canStart() const
{
    return m_canStart;
}

QString CleanupReviewSession::commitMessageHint() const
{
    // The hint shows exactly when allowsStart's refusal reason holds; it is bound to
    // canStartChanged, which setOptions emits when canStart flips.
    return m_plan && m_options.lacksCommitMessage(*m_plan) ? CleanupReviewText::commitMessageHint() : QString();
}

QString CleanupReviewSession::untrackedWarning() const
{
    if (!m_plan)
        return {};
    // The warning's last clause asks whether the plan, with these options and no pull request,
    // still preserves anything.
    const bool untrackedLeftOut = m_options.leavesUntrackedFiles(*m_plan);
    const bool sensitiveLeftIn = m_options.leavesSensitiveUntrackedFiles(*m_plan);
    if (!untrackedLeftOut && !sensitiveLeftIn)
        return {};
    return CleanupReviewText::untrackedWarning(untrackedLeftOut, sensitiveLeftIn,
                                               m_options.applied(*m_plan, false).requiresPreservation());
}

QVariantList CleanupReviewSession::foundRows() const
{
    return CleanupReviewText::foundRows(m_worktree);
}

QVariantList CleanupReviewSession::committedUntrackedLines() const
{
    if (!m_plan)
        return {};
    // Pull requests are left off because only the untracked paths the options leave in the commit
    // matter here.
    return CleanupReviewText::committedUntrackedLines(m_options.applied(*m_plan, false));
}

QVariantList CleanupReviewSession::sensitiveLines() const
{
    // Without a model or vault, no file counts as too large, since the limit is the largest
    // qint64.
    const qint64 limit = m_model && m_model->services().vault ? m_model->services().vault->maximumFileBytes()
                                                               : std::numeric_limits<qint64>::max();
    return CleanupReviewText::sensitiveLines(m_worktree, limit, m_options.includeSensitiveInVault);
}

QString CleanupReviewSession::sensitiveHeading() const
{
    return CleanupReviewText::sensitiveHeading(m_worktree);
}

QVariantList CleanupReviewSession::disappearingLines() const
{
    return CleanupReviewText::disappearingLines(m_worktree, m_options.includeSensitiveInVault,
                                                m_report ? m_report->repositoriesThatGo : QStringList());
}

QVariantList CleanupReviewSession::stageRows() const
{
    // Only the active cleanup's stage and detail are read; the detail goes on the row that is in
    // progress.
    std::optional<CleanupStage> active;
    std::optional<QString> detail;
    if (m_model && m_model->activeCleanup()) {
        active = m_model->activeCleanup()->stage;
        detail = m_model->activeCleanup()->detail;
    }
    QVariantList rows;
    for (const CleanupStage stage : CleanupStageRows::visibleStages()) {
        const CleanupStageRows::State state = CleanupStageRows::state(stage, active, m_reachedStages);
        const QString shownDetail = state == CleanupStageRows::State::inProgress ? detail.value_or(QString()) : QString();
        // A screen reader reads the detail too: what the run waits on is said nowhere else.
        const QString accessibilityValue = CleanupStageRows::accessibilityValue(state);
        // Example: a row in progress with accessibility value V and detail D reads "V. D"; other
        // rows carry V alone and an empty detail.
        rows.append(QVariantMap{
            {QStringLiteral("stage"), toRaw(stage)},
            {QStringLiteral("title"), title(stage)},
            {QStringLiteral("state"), CleanupStageRows::toRaw(state)},
            {QStringLiteral("accessibilityValue"),
             shownDetail.isEmpty() ? accessibilityValue : accessibilityValue + QStringLiteral(". ") + shownDetail},
            {QStringLiteral("detail"), shownDetail},
        });
    }
    return rows;
}

QVariant CleanupReviewSession::receiptValue() const
{
    // Null in QML while there is no receipt; otherwise a CleanupReceiptValue wrapping it.
    return QmlValue::of(m_receipt, [](const CleanupReceipt& receipt) { return CleanupReceiptValue(receipt); });
}

QString CleanupReviewSession::outcomeTitle() const
{
    return m_receipt ? title(m_receipt->outcome) : QString();
}

QString CleanupReviewSession::outcomeSymbol() const
{
    return m_receipt ? symbolName(m_receipt->outcome) : QString();
}

QString CleanupReviewSession::errorText() const
{
    return m_receipt ? m_receipt->errorSummary.text().value_or(QString()) : QString();
}

QString CleanupReviewSession::partialNote() const
{
    // m_pushed tells partialNote whether the run got past the push.
    return m_receipt ? CleanupReviewText::partialNote(*m_receipt, m_pushed) : QString();
}

QVariantList CleanupReviewSession::receiptRows() const
{
    return m_receipt ? CleanupReviewText::receiptRows(*m_receipt) : QVariantList();
}
