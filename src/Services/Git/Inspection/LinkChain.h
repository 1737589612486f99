// Git inspection: where a symbolic link of a worktree leads within it, followed as the system does.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Where a link inside a worktree leads, followed component by component as the system follows it
// (a link met on the way, in the text or in a folder it names, is followed too): a chain that
// leads out of it and reaches it again ("../wt/config/dev.env") leads inside; one that stays out,
// leads to nothing or round in a circle has no end inside.
struct LinkChain {
    // The links the chain passes after the first, relative to the worktree, in the order met,
    // each once: they go with the worktree as the first does.
    QStringList linksOnTheWay;
    // What the chain ends at inside the worktree (something is there), relative to it; absent when
    // it leads out of the worktree, to nothing, round in a circle, or to the worktree's own folder.
    std::optional<QString> end;

    // The chain of the link at `relativePath` of the worktree `worktree`; empty when there is no
    // link there. An absolute text leads inside when it begins with the worktree's path, as given
    // or with its links resolved, or reaches it on the way.
    static LinkChain of(const QString& worktree, const QString& relativePath);

    // As many links as the system follows for one path before it gives up on a circle.
    static constexpr int mostLinks = 40;
};
