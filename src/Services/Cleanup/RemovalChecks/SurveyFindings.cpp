// What the threads of a worktree survey's walk found, and their findings merged in walk order.
#include "Services/Cleanup/RemovalChecks/SurveyFindings.h"

#include "Shared/Foundation/PathBytes.h"

#include <QByteArrayView>

#include <algorithm>

namespace {

// Whether `left` comes before `right` in the walk order one thread would take: depth first, each
// folder's entries in byte order of their names (a folder before what lies beneath it).
bool walkedBefore(QByteArrayView left, QByteArrayView right)
{
    while (true) {
        const qsizetype leftSlash = left.indexOf('/');
        const qsizetype rightSlash = right.indexOf('/');
        const QByteArrayView leftName = leftSlash < 0 ? left : left.first(leftSlash);
        const QByteArrayView rightName = rightSlash < 0 ? right : right.first(rightSlash);
        if (const int order = leftName.compare(rightName); order != 0)
            return order < 0;
        if (leftSlash < 0 || rightSlash < 0)
            return leftSlash < 0 && rightSlash >= 0;
        left = left.sliced(leftSlash + 1);
        right = right.sliced(rightSlash + 1);
    }
}

} // namespace

void SurveyFindings::noteUndeletable(const QByteArray& relative, const QString& reason)
{
    // The first note of a folder wins over later ones of the same folder.
    if (!undeletable || walkedBefore(relative, undeletable->first))
        undeletable = {relative, WorktreeSurvey::Undeletable{shown(relative), reason}};
}

void SurveyFindings::noteTooLong(const QByteArray& relative)
{
    if (!tooLong || walkedBefore(relative, *tooLong))
        tooLong = relative;
}

void SurveyFindings::noteMountPoint(const QString& path)
{
    if (!mountPoints.contains(path))
        mountPoints.append(path);
}

QString SurveyFindings::shown(const QByteArray& relative)
{
    return relative.isEmpty() ? QStringLiteral(".") : PathBytes::decode(relative);
}

void SurveyFindings::addTo(WorktreeSurvey& survey, const std::vector<SurveyFindings>& findings)
{
    SurveyFindings all;
    QList<QByteArray> repositories;
    for (const SurveyFindings& found : findings) {
        if (found.undeletable)
            all.noteUndeletable(found.undeletable->first, found.undeletable->second.reason);
        if (found.tooLong)
            all.noteTooLong(*found.tooLong);
        repositories += found.repositories;
        for (const QString& point : found.mountPoints)
            all.noteMountPoint(point);
    }
    if (!survey.undeletable && all.undeletable)
        survey.undeletable = all.undeletable->second;
    if (all.tooLong)
        survey.tooLong = PathBytes::decode(*all.tooLong);
    std::ranges::sort(repositories, walkedBefore);
    for (const QByteArray& repository : repositories)
        survey.repositories.append(PathBytes::decode(repository));
    for (const QString& point : all.mountPoints) {
        if (!survey.mountPoints.contains(point))
            survey.mountPoints.append(point);
    }
    std::ranges::sort(survey.mountPoints);
}
