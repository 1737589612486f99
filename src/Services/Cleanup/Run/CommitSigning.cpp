// Cleanup run: reads the signing settings of a worktree whose commit failed, and words the advice.
#include "Services/Cleanup/Run/CommitSigning.h"

#include "Shared/Formatting/Sentences.h"

#include <QStringList>

using namespace std::chrono_literals;

namespace {

constexpr Seconds configTimeout = 20s;

std::optional<QString> setting(const GitCommandRunner& git, const QString& worktree, const QStringList& query)
{
    return git.optionalString(QStringList{QStringLiteral("config")} + query, worktree, configTimeout);
}

// What signs the worktree's commits, and what to check so that it can: `key` as user.signingkey
// gives it.
QStringList advice(const QString& format, const std::optional<QString>& key)
{
    const QString signs = QStringLiteral("Git's settings here sign every commit (commit.gpgsign is true) ");
    if (format == QLatin1String("ssh")) {
        if (!key)
            return {signs + QStringLiteral("with an SSH key (gpg.format is ssh), and user.signingkey names none"),
                    QStringLiteral("Set user.signingkey to your SSH key, then clean again")};
        // Git takes such a value for the key itself, which only an agent can sign with.
        if (key->startsWith(QLatin1String("key::")) || key->startsWith(QLatin1String("ssh-")))
            return {signs + QStringLiteral("with the SSH key that user.signingkey gives, through ssh-agent"),
                    QStringLiteral("Check that ssh-agent runs in your session and holds that key, then clean again")};
        return {signs + QStringLiteral("with the SSH key that user.signingkey names: ") + *key,
                QStringLiteral("Check that this key file is there and readable (for a public key, that ssh-agent holds "
                               "its private key), then clean again")};
    }
    const bool x509 = format == QLatin1String("x509");
    const QString kind = x509 ? QStringLiteral("X.509") : QStringLiteral("GnuPG");
    const QString program = x509 ? QStringLiteral("gpgsm") : QStringLiteral("gpg");
    if (!key)
        return {signs + QStringLiteral("with your default ") + kind + QStringLiteral(" key (user.signingkey is not set)"),
                QStringLiteral("Check that ") + program + QStringLiteral(" can sign with that key now, then clean again")};
    return {signs + QStringLiteral("with the ") + kind + QStringLiteral(" key that user.signingkey names: ") + *key,
            QStringLiteral("Check that this key is in your keyring and that ") + program
                + QStringLiteral(" can sign with it now, then clean again")};
}

} // namespace

namespace CommitSigning {

std::optional<QString> failureText(const GitCommandRunner& git, const QString& worktree, const QString& errorOutput)
{
    const QString lowered = errorOutput.toLower();
    const bool namesSigning = lowered.contains(QLatin1String("gpg")) || lowered.contains(QLatin1String("signing"));
    // Git writes the commit object after the hooks ran, and signs it just before: with signing on,
    // a commit object git failed to write is one it could not sign, unless git's words name a
    // write that failed (`CommitWriteFailure`, which the commit asks first).
    if (!namesSigning && !lowered.contains(QLatin1String("failed to write commit object")))
        return std::nullopt;
    const bool signs =
        setting(git, worktree, {QStringLiteral("--type=bool"), QStringLiteral("--get"), QStringLiteral("commit.gpgsign")})
        == QStringLiteral("true");
    if (!signs)
        return namesSigning ? std::optional(errorOutput) : std::nullopt;

    const QString format = setting(git, worktree, {QStringLiteral("--get"), QStringLiteral("gpg.format")})
                               .value_or(QStringLiteral("openpgp"))
                               .toLower();
    const auto key = setting(git, worktree, {QStringLiteral("--get"), QStringLiteral("user.signingkey")});
    const QStringList words = advice(format, key);
    QStringList lines = errorOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& line : lines)
        line = line.trimmed();
    lines.removeAll(QString());
    return Sentences::joined({words.value(0), QStringLiteral("Git said: ") + lines.join(QLatin1Char(' ')), words.value(1)});
}

} // namespace CommitSigning
