// Git: where a push to a remote goes, as git's own push of it goes.
#pragma once

#include "Services/Git/GitCommandRunner.h"

#include <QString>
#include <QStringList>

#include <optional>

// Where a push to a remote goes. A remote may push elsewhere than it fetches from: a `pushurl`
// of its own, or a `url.<base>.pushInsteadOf` that turns an https address into an ssh one. The
// addresses are git's own (`git remote get-url`, which applies `insteadOf` and `pushInsteadOf` as
// fetch and push do); reading them runs nothing the repository's settings name.
struct PushAddresses {
    QString remote;
    QStringList fetchURLs;
    QStringList pushURLs;

    // Reads the addresses of `remote` in `directory`; fails with git's failure where git cannot
    // tell them (a time-out, a remote it does not know), since where the push goes is then unknown.
    static Result<PushAddresses> of(const GitCommandRunner& git, const QString& remote, const QString& directory);

    // Whether a push goes elsewhere than a fetch comes from.
    bool pushesElsewhere() const { return !pushURLs.isEmpty() && pushURLs != fetchURLs; }
    // What to hand git to reach where a push goes: the remote's name where it pushes where it
    // fetches from (so that its own settings apply), else each of its push URLs.
    QStringList targets() const;

    // The remote as the texts name it: "origin", or for a push address of its own "origin at its
    // push address <url>" (credentials masked).
    static QString named(const QString& remote, const std::optional<QString>& pushAddress);
    // Each of `targets()` as a push address of its own, or none where it is the remote's name.
    std::optional<QString> pushAddress(const QString& target) const;
};
