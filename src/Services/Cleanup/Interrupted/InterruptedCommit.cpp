// Interrupted runs: compares a commit's one parent and its tidied message with the record's.
#include "Services/Cleanup/Interrupted/InterruptedCommit.h"

using namespace std::chrono_literals;

QString InterruptedCommit::tidied(const QString& message)
{
    QStringList lines;
    for (QString line : message.split(QLatin1Char('\n'))) {
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        if (line.isEmpty() && (lines.isEmpty() || lines.back().isEmpty()))
            continue;
        lines << line;
    }
    while (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines.join(QLatin1Char('\n'));
}

namespace {

// The commit's one parent is `parent` and its message is `message`, perhaps with trailers after it;
// absent when git could not show the commit.
std::optional<bool> madeOn(const GitCommandRunner& git, const CleanupRunRecord& record, const QString& commit, const QString& parent,
            const QString& message)
{
    const auto shown = git.run({QStringLiteral("cat-file"), QStringLiteral("commit"), commit}, record.worktreePath, 20s);
    if (!shown || shown->exitCode != 0)
        return std::nullopt;
    const QString text = QString::fromUtf8(shown->standardOutput);
    const qsizetype headerEnd = text.indexOf(QStringLiteral("\n\n"));
    if (headerEnd < 0)
        return false;
    QStringList parents;
    for (const QString& line : text.left(headerEnd).split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("parent ")))
            parents << line.mid(7);
    if (parents != QStringList{parent})
        return false;
    const QString stored = InterruptedCommit::tidied(text.mid(headerEnd + 2));
    const QString expected = InterruptedCommit::tidied(message);
    return stored == expected || stored.startsWith(expected + QStringLiteral("\n\n"));
}

} // namespace

InterruptedCommit::Holding InterruptedCommit::of(const GitCommandRunner& git, const CleanupRunRecord& record,
                                                 const QString& commit)
{
    if (record.stage != CleanupStage::committing || !record.originalHeadSHA)
        return Holding::notTheRuns;
    const auto holding = [](std::optional<bool> made, Holding what) {
        return !made ? Holding::unanswered : *made ? what : Holding::notTheRuns;
    };
    // The commit of the index as staged comes first, on the start commit.
    if (record.stagedCommitMessage && !record.stagedCommitSHA) {
        if (record.preservedCommitSHA)
            return Holding::notTheRuns;
        return holding(madeOn(git, record, commit, *record.originalHeadSHA, *record.stagedCommitMessage), Holding::stagedVersions);
    }
    // The files are committed on top of it, or of the start commit; not twice.
    if (record.preservedCommitSHA != record.stagedCommitSHA || !record.commitMessage)
        return Holding::notTheRuns;
    return holding(madeOn(git, record, commit, record.stagedCommitSHA.value_or(*record.originalHeadSHA), *record.commitMessage),
                   Holding::files);
}
