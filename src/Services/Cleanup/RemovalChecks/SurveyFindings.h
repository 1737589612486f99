// What the threads of a worktree survey's walk found, and their findings merged in walk order.
#pragma once

#include "Services/Cleanup/RemovalChecks/WorktreeSurvey.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// What one thread of the walk found, each offender with the path that orders it (relative to the
// worktree, empty for its folder). The walk hands folders to several threads; what the survey
// reports is what one thread walking in order would have found: depth first, each folder's
// entries in byte order of their names.
struct SurveyFindings {
    std::optional<std::pair<QByteArray, WorktreeSurvey::Undeletable>> undeletable;
    std::optional<QByteArray> tooLong;
    QList<QByteArray> repositories;
    QStringList mountPoints;

    void noteUndeletable(const QByteArray& relative, const QString& reason);
    void noteTooLong(const QByteArray& relative);
    void noteMountPoint(const QString& path);

    // A relative path as the survey names it: "." for the worktree's folder.
    static QString shown(const QByteArray& relative);

    // Adds the findings of every thread to `survey`, as one thread walking in order would have
    // made them; a folder `survey` already names as undeletable (the one holding the worktree)
    // stays.
    static void addTo(WorktreeSurvey& survey, const std::vector<SurveyFindings>& findings);
};
