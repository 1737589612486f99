// Draft pull request: asks git diff-tree for each commit's change and git patch-id for its id.
#include "Services/Cleanup/DraftPullRequest/PatchIds.h"

#include <chrono>

namespace {

using namespace std::chrono_literals;

constexpr auto QuestionTimeout = 30s;

} // namespace

Result<QHash<QString, QString>> PatchIds::of(const GitCommandRunner& git, const QString& folder,
                                             const QStringList& commits, std::stop_token stop)
{
    QHash<QString, QString> ids;
    if (commits.isEmpty())
        return ids;
    // diff-tree --stdin reads one commit name a line, and the closing newline ends the last line
    // too.
    const QByteArray names = commits.join(QLatin1Char('\n')).toUtf8() + '\n';
    const auto patches = git.runCheckedWithInput({QStringLiteral("diff-tree"), QStringLiteral("--stdin"), QStringLiteral("-p"),
                                                  QStringLiteral("--binary"), QStringLiteral("--root"),
                                                  QStringLiteral("--no-renames"), QStringLiteral("--no-textconv"),
                                                  QStringLiteral("--no-ext-diff")},
                                                 names, folder, QuestionTimeout, stop);
    if (!patches)
        return std::unexpected(patches.error());
    // Where no commit changes anything, diff-tree prints nothing, so patch-id is not run and the
    // map stays empty.
    if (patches->standardOutput.isEmpty())
        return ids;
    // Both calls share one stop token, moved here at its last use; each call gets its own
    // 30-second bound.
    const auto answer = git.runCheckedWithInput({QStringLiteral("patch-id"), QStringLiteral("--stable")},
                                                patches->standardOutput, folder, QuestionTimeout, std::move(stop));
    if (!answer)
        return std::unexpected(answer.error());
    // "<patch id> <commit>" a line.
    for (const QByteArray& line : answer->standardOutput.split('\n')) {
        // Lines with any other number of fields are skipped, such as the empty one after the final
        // newline.
        const QList<QByteArray> fields = line.trimmed().split(' ');
        if (fields.size() == 2)
            ids.insert(QString::fromLatin1(fields.at(1)).toLower(), QString::fromLatin1(fields.at(0)));
    }
    // The map is keyed by the lowercased commit name, and a commit without a change has no entry.
    return ids;
}
