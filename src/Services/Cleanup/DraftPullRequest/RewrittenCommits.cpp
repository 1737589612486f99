// Draft pull request: lists commits with their authors, dates and messages, and matches them by those.
#include "Services/Cleanup/DraftPullRequest/RewrittenCommits.h"

#include <algorithm>
#include <chrono>

namespace {

using namespace std::chrono_literals;

constexpr auto ListingTimeout = 20s;

// Six fields a commit, each ending in NUL; git puts a line break between commits.
const QString Format = QStringLiteral("--format=%H%x00%an%x00%ae%x00%at%x00%s%x00%B%x00");
// Must equal the number of %x00 in `Format`, or every commit is read with shifted fields.
constexpr qsizetype FieldsPerCommit = 6;

const QChar Ellipsis(0x2026);

// Names that are equal, ignoring case, match under either mode, but an empty name never matches by
// name. Stamps count only under byNameOrStamps, and only when `other` has a date, an email and a
// first line. Then the date, author name and author email must all equal the commit's. Take the
// message "Fix parser\nand tests\n\nBody": git gives firstLine "Fix parser" and subject "Fix
// parser and tests". A host line of either form matches.
bool isRewrittenAs(const RewrittenCommits::Stamp& commit, const RewrittenCommits::Stamp& other, RewrittenCommits::Match match)
{
    if (!commit.name.isEmpty() && commit.name.compare(other.name, Qt::CaseInsensitive) == 0)
        return true;
    return match == RewrittenCommits::Match::byNameOrStamps && other.authoredAt && commit.authoredAt == other.authoredAt && !other.authorEmail.isEmpty()
        && commit.authorName == other.authorName && commit.authorEmail == other.authorEmail && !other.firstLine.isEmpty()
        && (other.firstLine == commit.firstLine || other.firstLine == commit.subject);
}

} // namespace

Result<QList<RewrittenCommits::Stamp>> RewrittenCommits::listed(const GitCommandRunner& git, const QString& folder,
                                                                 const QStringList& revisions, std::stop_token stop)
{
    // `--no-commit-header` drops the "commit <name>" line that rev-list prints before each
    // custom-format entry. Without it, that line would join the first field.
    const QStringList arguments = QStringList{QStringLiteral("rev-list"), QStringLiteral("--no-commit-header"),
                                              QStringLiteral("--no-merges"), Format}
        + revisions;
    const auto result = GitCommandRunner::checked(arguments, git.run(arguments, folder, ListingTimeout, false, std::move(stop)));
    if (!result)
        return std::unexpected(result.error());
    // N commits give 6N fields plus a last piece. Empty output splits to one empty piece, which is
    // removed, leaving zero commits.
    QList<QByteArray> fields = result->standardOutput.split('\0');
    // What follows the last NUL: the last line break.
    fields.removeLast();
    // A count that is not a multiple of six means a field held a NUL or the output was cut.
    // Nothing is returned rather than misaligned stamps.
    if (fields.size() % FieldsPerCommit != 0)
        return std::unexpected(Failure(TallowmereError::commandFailed(
            QStringLiteral("git ") + arguments.join(QLatin1Char(' ')), 0, QStringLiteral("git listed commits that could not be read."))));
    QList<Stamp> commits;
    for (qsizetype index = 0; index < fields.size(); index += FieldsPerCommit) {
        bool isNumber = false;
        // A date that does not parse leaves `authoredAt` absent, so this commit can then match
        // only by name.
        const qint64 authoredAt = fields.at(index + 3).toLongLong(&isNumber);
        const QString message = QString::fromUtf8(fields.at(index + 5));
        // The name is trimmed because the line break between commits lands at the start of the
        // next commit's first field.
        commits.append({.name = QString::fromUtf8(fields.at(index).trimmed()),
                        .authorName = QString::fromUtf8(fields.at(index + 1)),
                        .authorEmail = QString::fromUtf8(fields.at(index + 2)),
                        .authoredAt = isNumber ? std::optional(authoredAt) : std::nullopt,
                        .firstLine = message.section(QLatin1Char('\n'), 0, 0).trimmed(),
                        .subject = QString::fromUtf8(fields.at(index + 4)).trimmed()});
    }
    return commits;
}

RewrittenCommits::Stamp RewrittenCommits::of(const PullRequestCommit& commit)
{
    QString firstLine = commit.messageHeadline;
    // Take the headline "Add a much longer…" with the body "…title\n\nMore". Dropping both
    // ellipses and keeping the body up to its first line break gives "Add a much longer title".
    if (firstLine.endsWith(Ellipsis) && commit.messageBody.startsWith(Ellipsis))
        firstLine = firstLine.chopped(1) + commit.messageBody.mid(1).section(QLatin1Char('\n'), 0, 0);
    firstLine = firstLine.trimmed();
    // gh gives no separate subject, so `subject` repeats `firstLine`.
    return {.name = commit.oid,
            .authorName = commit.authorName.value_or(QString()),
            .authorEmail = commit.authorEmail.value_or(QString()),
            .authoredAt = commit.authoredDate ? std::optional(commit.authoredDate->toSecsSinceEpoch()) : std::nullopt,
            .firstLine = firstLine,
            .subject = firstLine};
}

bool RewrittenCommits::allAmong(const QList<Stamp>& commits, const QList<Stamp>& among, Match match)
{
    // An empty `commits` gives true. An empty `among` with any commit gives false.
    return std::ranges::all_of(commits, [&among, match](const Stamp& commit) {
        return std::ranges::any_of(among, [&commit, match](const Stamp& other) { return isRewrittenAs(commit, other, match); });
    });
}
