// Git inspection: asks git check-attr which changed files a switched-off driver filters, then the index.
#include "Services/Git/Inspection/OwnFilterFiles.h"

#include "Branding/Brand.h"
#include "Services/Git/GitPorcelainParser.h"
#include "Services/Git/Index/UntouchedFiles.h"
#include "Shared/Foundation/PathBytes.h"

#include <QSet>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// How many paths `described` names before it only counts the rest.
constexpr auto AttributeTimeout = 20s;
constexpr qsizetype NamedPaths = 3;

// Of `paths`, those whose `filter` attribute names one of `drivers`, in the order of `paths`.
Result<QStringList> filteredBy(const GitCommandRunner& git, const QString& folder, const QStringList& paths,
                               const QStringList& drivers, std::stop_token stop)
{
    // Each path ends in NUL, so a path holding spaces or newlines still reaches `check-attr` as
    // one path.
    QByteArray input;
    for (const QString& path : paths)
        input += PathBytes::encode(path) + '\0';
    // Each path is read as a path, not a pattern; "<path> NUL filter NUL <value> NUL" comes back.
    const auto answer = git.runCheckedWithInput({QStringLiteral("check-attr"), QStringLiteral("--stdin"), QStringLiteral("-z"),
                                                 QStringLiteral("filter")},
                                                input, folder, AttributeTimeout, std::move(stop));
    if (!answer)
        return std::unexpected(answer.error());
    const QSet<QString> off(drivers.cbegin(), drivers.cend());
    QSet<QString> filtered;
    const QStringList fields = GitPorcelainParser::splitNulTerminated(answer->standardOutput);
    // The fields come in threes: path, "filter", value. For example, ["a.env","filter","crypt"]
    // with "crypt" switched off marks "a.env". The bound skips a trailing triple that is not
    // complete.
    for (qsizetype index = 0; index + 2 < fields.size(); index += 3) {
        if (off.contains(fields.at(index + 2)))
            filtered.insert(fields.at(index));
    }
    // The paths go back to the order of `paths`, because the set keeps no order.
    QStringList result;
    for (const QString& path : paths) {
        if (filtered.contains(path))
            result.append(path);
    }
    return result;
}

} // namespace

Result<OwnFilterFiles> OwnFilterFiles::find(const GitCommandRunner& git, const QString& folder,
                                            const std::optional<QString>& gitDirectory, const QByteArray& statusOutput,
                                            std::stop_token stop)
{
    OwnFilterFiles files;
    // When no driver is switched off, nothing is marked, and neither git nor the index is read.
    if (git.filterDriversOff().isEmpty())
        return files;
    // Only ".M" records count here; staged or other changes are never asked about.
    const QStringList changed = GitPorcelainParser::changedOnDiskOnly(statusOutput);
    if (changed.isEmpty())
        return files;
    const auto filtered = filteredBy(git, folder, changed, git.filterDriversOff(), std::move(stop));
    if (!filtered)
        return std::unexpected(filtered.error());
    if (filtered->isEmpty())
        return files;
    // Without a git directory `uncompared` stays empty, so every filtered path becomes touched
    // below.
    if (gitDirectory)
        files.uncompared = UntouchedFiles::among(folder, *gitDirectory, *filtered);
    // Each filtered path lands in exactly one of the two lists.
    for (const QString& path : *filtered) {
        if (!files.uncompared.contains(path))
            files.touched.append(path);
    }
    return files;
}

void OwnFilterFiles::applyTo(GitStatusSummary& status) const
{
    // The count drops only when the path was really in `changedPaths`, so the count and the list
    // stay in step.
    for (const QString& path : uncompared) {
        // Each is an ordinary record of a change on disk alone: counted as modified, not staged.
        if (status.changedPaths.removeOne(path))
            --status.modifiedCount;
    }
    // Both lists replace what `status` held before rather than adding to it.
    status.uncomparedPaths = uncompared;
    status.changedUnderOwnFilterPaths = touched;
}

QString OwnFilterFiles::described(const QStringList& uncompared)
{
    // Five paths a to e give "a, b, c and 2 more"; three give "a, b, c" with no count.
    QString named = uncompared.mid(0, NamedPaths).join(QStringLiteral(", "));
    if (uncompared.size() > NamedPaths)
        named += QStringLiteral(" and ") + QString::number(uncompared.size() - NamedPaths) + QStringLiteral(" more");
    // The singular wording is used only for exactly one path.
    const bool one = uncompared.size() == 1;
    return QStringLiteral("Without the repository's own filter, which ") + Brand::appName
        + QStringLiteral(" does not run on its own, Git could not compare ")
        + (one ? QStringLiteral("this file") : QStringLiteral("these files"))
        + QStringLiteral(" with what the repository stores: ") + named
        + (one ? QStringLiteral(". It is as Git last wrote it, by its size and times; a cleanup reads it through the "
                                "filter first.")
               : QStringLiteral(". They are as Git last wrote them, by their size and times; a cleanup reads them "
                                "through the filter first."));
}
