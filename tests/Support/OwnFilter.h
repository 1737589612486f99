#pragma once

#include "Support/GitSandbox.h"

#include <QByteArray>
#include <QMap>
#include <QString>

// A filter driver in a repository's own configuration, as an encryption tool's unlock command
// writes it (git-crypt, sops, transcrypt): "crypt", required, on "config/*.enc.yaml". It stores
// each file rot13'd, a stand-in for encryption: what the repository stores differs from the file
// on disk, so a file read without the driver always differs.
namespace OwnFilter {

// The files under the driver, relative to the worktree, as they lie on disk.
QMap<QString, QByteArray> secrets();

// Defines the driver in `configFile` (the user's own, say) or, where empty, in `repository`'s own
// configuration; `mark`, where given, gets a line each time the driver runs.
void define(const GitSandbox& sandbox, const QString& repository, const QString& configFile = {}, const QString& mark = {});

// The first of them, and what an edit writes there, as it lies on disk and as the repository stores it.
inline const QString edited = QStringLiteral("config/app.enc.yaml");
inline const QByteArray editedContents = "password: changed since\n";
inline const QByteArray editedStored = "cnffjbeq: punatrq fvapr\n";

// Commits the attribute that puts the files under the driver, then the files, in `repository`.
void commitSecrets(const GitSandbox& sandbox, const QString& repository);

// Writes `editedContents` over `edited` in `worktree`.
void edit(const QString& worktree);
// Sets the modification time of `edited` in `worktree` `seconds` from now, its content the same.
void touch(const QString& worktree, int seconds);

// Makes git read every file of `worktree` to tell whether it changed, as `git worktree add` leaves
// them when it writes the index in the second it wrote them: the index's time set before theirs.
void makeRacilyClean(const GitSandbox& sandbox, const QString& worktree);

} // namespace OwnFilter
