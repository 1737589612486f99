// Git inspection: ignored files sorted by name into sensitive, rebuildable and unknown.
#pragma once

#include "Models/IgnoredEntryClass.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// Sorts the ignored files of a worktree: a worktree Git calls clean can still hold ignored
// configuration or keys that exist nowhere else, which must be reviewed before removal, next
// to build output that a known command recreates.
namespace IgnoredFileClassifier {

// Names of rebuildable output, matched as written or after lower-casing the candidate.
const QSet<QString>& rebuildableNames();
// File names that look like secrets or local configuration, matched case-insensitively.
const QSet<QString>& sensitiveExactNames();
// Folders that hold keys by their purpose (".ssh"), matched case-insensitively.
const QSet<QString>& sensitiveFolderNames();
// Extensions (without the dot) of key and certificate files.
const QSet<QString>& sensitiveExtensions();

// One name per distinct top-level file or folder of the given worktree-relative paths, in
// the order of first appearance ("node_modules/a/b.js" gives "node_modules").
QStringList topLevelEntries(const QStringList& paths);

// The ignored paths git reports, each once, in the order of first appearance, without the final
// "/" git gives a folder: a wholly ignored folder is one path ("node_modules"), an ignored file
// inside a folder keeps its place ("backend/.env"), so it is classified by its own name.
QStringList entryPaths(const QStringList& paths);

// Sensitive wins over rebuildable; anything else is unknown. Only the last path component counts.

IgnoredEntryClass classify(const QString& name);

// Whether an untracked file (one that is not ignored) stays off every remote, kept in the Recovery
// Vault instead of the commit: a key, certificate, credential or env file by its own name, or any
// file beneath a folder `classify` calls sensitive ("secrets/", ".ssh/"). Narrower than `classify`
// for the file's own name, since an ordinary source file is the user's work to commit: a name that
// merely speaks of secrets counts only for a data or settings file ("client_secret.json",
// "aws-credentials", not "SecretsManager.java").
bool keepsOffRemotes(const QString& relativePath);

// What rebuilds a known rebuildable folder ("cargo build" for "target"); the name must match
// exactly, letter case included.
std::optional<QString> rebuildHint(const QString& name);

} // namespace IgnoredFileClassifier
