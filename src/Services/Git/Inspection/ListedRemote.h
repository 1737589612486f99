// A remote as one `git remote -v` lists it: its name and the URLs the listing shows.
#pragma once

#include <QList>
#include <QString>

#include <optional>

// A remote as `git remote -v` lists it: "<name>\t<url> (fetch)" and "<name>\t<url> (push)", or
// "<name>\t" alone for a remote without a URL of its own.
struct ListedRemote {
    QString name;
    // The URLs of the remote's first "(fetch)" and "(push)" lines, trimmed.
    std::optional<QString> fetchURL;
    std::optional<QString> pushURL;
    // A line without a URL named it.
    bool withoutURL = false;

    // The remotes of the listing `output`, in the order it first names them; absent when a line
    // has another shape.
    static std::optional<QList<ListedRemote>> parsed(const QString& output);
};
