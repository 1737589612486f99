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

bool InterruptedCommit::isTheRuns(const GitCommandRunner& git, const CleanupRunRecord& record, const QString& commit)
{
    if (record.stage != CleanupStage::committing || record.preservedCommitSHA || !record.commitMessage
        || !record.originalHeadSHA)
        return false;
    const auto shown = git.run({QStringLiteral("cat-file"), QStringLiteral("commit"), commit}, record.worktreePath, 20s);
    if (!shown || shown->exitCode != 0)
        return false;
    const QString text = QString::fromUtf8(shown->standardOutput);
    const qsizetype headerEnd = text.indexOf(QStringLiteral("\n\n"));
    if (headerEnd < 0)
        return false;
    QStringList parents;
    for (const QString& line : text.left(headerEnd).split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("parent ")))
            parents << line.mid(7);
    if (parents != QStringList{*record.originalHeadSHA})
        return false;
    const QString message = tidied(text.mid(headerEnd + 2));
    const QString expected = tidied(*record.commitMessage);
    return message == expected || message.startsWith(expected + QStringLiteral("\n\n"));
}
