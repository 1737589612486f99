// Cleanup run: watches the push's progress output and asks the remote what a push that ran out of time left.
#include "Services/Cleanup/Run/RecoveryBranchPush.h"

#include "Services/Cleanup/Run/PushProgress.h"
#include "Shared/Formatting/Sentences.h"

#include <memory>

namespace {

QString shortCommit(const QString& commit)
{
    return commit.left(7);
}

// Whether the remote holds the branch at `head` everywhere the push goes, and the sentence that
// says what it answered. A push that had sent all of it may still be taken in: the remote's own
// receive goes on after git here was ended, and updates the branch once its hooks let it.
std::pair<bool, QString> arrival(const QList<CleanupGitSteps::RemoteBranchAnswer>& answers, const QString& remote,
                                 const QString& branch, const std::optional<QString>& head, PushProgress::Standing standing)
{
    const QString named = QStringLiteral("the remote ") + remote;
    std::optional<RemoteFailure> silence;
    std::optional<QString> elsewhere;
    bool absent = answers.isEmpty();
    for (const CleanupGitSteps::RemoteBranchAnswer& answer : answers) {
        if (!answer)
            silence = silence.value_or(answer.error());
        else if (!*answer)
            absent = true;
        else if (head && **answer != *head)
            elsewhere = elsewhere.value_or(**answer);
    }
    if (!silence && !absent && !elsewhere) {
        const QString at = head ? QStringLiteral(", at commit ") + shortCommit(*head) : QString();
        return {true, QStringLiteral("The recovery branch ") + branch + QStringLiteral(" reached ") + named
                          + QStringLiteral(" all the same") + at + QStringLiteral(": the work is there")};
    }
    if (elsewhere)
        return {false, QStringLiteral("The recovery branch ") + branch + QStringLiteral(" is on ") + named
                           + QStringLiteral(" at commit ") + shortCommit(*elsewhere) + QStringLiteral(", not at the pushed commit ")
                           + shortCommit(*head)};
    if (silence)
        return {false, Sentences::joined({QStringLiteral("Whether the recovery branch ") + branch + QStringLiteral(" reached ")
                                              + named + QStringLiteral(" is not known: ") + silence->clause(remote)
                                              + QStringLiteral(" when asked afterwards"),
                                          silence->gitsWords()})};
    if (standing == PushProgress::Standing::sent)
        return {false, QStringLiteral("The recovery branch ") + branch + QStringLiteral(" was not on ") + named
                           + QStringLiteral(" when asked afterwards, but a server hook still running there may let it in yet")};
    return {false, QStringLiteral("The recovery branch ") + branch + QStringLiteral(" did not reach ") + named};
}

} // namespace

RecoveryBranchPush::Outcome RecoveryBranchPush::push(const CleanupGitSteps& steps, const CleanupPlan& plan,
                                                     const std::optional<QString>& head, Seconds quietAfter,
                                                     const QString& destination,
                                                     const std::function<void(const QString&)>& detail)
{
    const QString remote = plan.remoteName.value_or(QString());
    // What git wrote last: where the push stood when it stalled or ran out of time.
    auto written = std::make_shared<QByteArray>();
    auto waiting = std::make_shared<bool>(false);
    QuietWatch watch{.after = quietAfter, .told = [=](const QByteArray& errorSoFar, bool quiet) {
                         *written = errorSoFar;
                         if (quiet)
                             detail(PushProgress::waitingText(remote, errorSoFar, quietAfter));
                         else if (*waiting)
                             detail(destination);
                         *waiting = quiet;
                     }};
    Outcome outcome{.pushed = steps.push(plan, plan.recoveryBranch, std::move(watch))};
    const auto* failed = outcome.pushed ? nullptr : outcome.pushed.error().as<TallowmereError::PushFailed>();
    if (!failed || !failed->unfinishedWithinSeconds || !plan.remoteName)
        return outcome;

    detail(QStringLiteral("Asking the remote ") + remote + QStringLiteral(" whether the recovery branch ") + plan.recoveryBranch
           + QStringLiteral(" reached it") + QChar(0x2026));
    const PushProgress::Standing standing = PushProgress::read(*written).standing;
    const auto [reached, said] = arrival(steps.remoteBranchAnswers(plan, remote, plan.recoveryBranch, quietAfter), remote,
                                         plan.recoveryBranch, head, standing);
    outcome.onRemote = reached;
    // A push that sent nothing may have waited on a sign-in: the failure's own words say what it may
    // have waited on. Past that, how far it got says more.
    const QString unfinished = standing == PushProgress::Standing::notBegun
        ? outcome.pushed.error().description()
        : PushProgress::unfinishedText(remote, Seconds(*failed->unfinishedWithinSeconds), *written);
    outcome.summary = Sentences::joined({unfinished, said});
    return outcome;
}
