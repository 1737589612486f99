// Git: takes the four lines of that rev-parse, or nothing when any looks unexpected.
#include "Services/Git/WorktreeRevParse.h"

#include "Shared/Foundation/PathBytes.h"

#include <QRegularExpression>

std::optional<WorktreeRevParse> WorktreeRevParse::read(const GitCommandRunner& git, const QString& folder,
                                                       Seconds timeout, std::stop_token stop)
{
    const auto result = git.run({QStringLiteral("rev-parse"), QStringLiteral("--git-common-dir"),
                                 QStringLiteral("--absolute-git-dir"), QStringLiteral("HEAD"),
                                 QStringLiteral("--symbolic-full-name"), QStringLiteral("HEAD")},
                                folder, timeout, false, std::move(stop));
    if (!result || result->exitCode != 0)
        return std::nullopt;
    // Each answer trimmed as a query of its own would be; a path holding a line break cannot be
    // told apart, so it makes the line count wrong and the separate queries answer.
    // Paths and HEAD's ref name by their exact bytes: they need not be UTF-8.
    QStringList lines;
    for (const QByteArray& line : result->standardOutput.split('\n'))
        lines.append(PathBytes::decode(line));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.size() != 4)
        return std::nullopt;
    for (QString& line : lines) {
        line = line.trimmed();
        if (line.isEmpty())
            return std::nullopt;
    }
    // With a file named HEAD in the folder and no HEAD commit, git prints the path instead.
    static const QRegularExpression objectName(QStringLiteral("\\A(?:[0-9a-f]{40}|[0-9a-f]{64})\\z"));
    if (!objectName.match(lines[2]).hasMatch())
        return std::nullopt;
    if (lines[3] != QLatin1String("HEAD") && !lines[3].startsWith(QLatin1String("refs/")))
        return std::nullopt;
    return WorktreeRevParse{lines[0], lines[1], lines[2], lines[3]};
}
