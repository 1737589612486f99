/*
 * Defines a required git filter "crypt" whose clean and smudge commands are both one tr rotation,
 * commits two configuration files through it, and edits or retimes one of them so that a
 * worktree's status can only be settled by running the filter. define writes the filter into the
 * repository's configuration or a given file; with a mark file, each filter run appends a line to
 * it, so a test can count the runs.
 */
#include "Support/OwnFilter.h"

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

QMap<QString, QByteArray> OwnFilter::secrets()
{
    return {{"config/app.enc.yaml", "password: hunter2\n"}, {"config/db.enc.yaml", "user: admin\nkey: swordfish\n"}};
}

void OwnFilter::define(const GitSandbox& sandbox, const QString& repository, const QString& configFile, const QString& mark)
{
    // Rotating letters by 13 undoes itself, so one command serves for both clean and smudge.
    const QString rot13 = QStringLiteral("tr A-Za-z N-ZA-Mn-za-m");
    const QString program =
        mark.isEmpty() ? rot13 : QStringLiteral("sh -c 'echo ran >> \"%1\"; exec %2'").arg(mark, rot13);
    // Without a file name, the repository's own configuration takes the settings.
    const QStringList where = configFile.isEmpty() ? QStringList{"config"} : QStringList{"config", "--file", configFile};
    sandbox.git(repository, where + QStringList{"filter.crypt.clean", program});
    sandbox.git(repository, where + QStringList{"filter.crypt.smudge", program});
    // A required filter that fails makes git's command fail instead of passing the file through
    // unchanged.
    sandbox.git(repository, where + QStringList{"filter.crypt.required", "true"});
}

void OwnFilter::commitSecrets(const GitSandbox& sandbox, const QString& repository)
{
    // The attributes are committed first, so the files added afterwards already go through clean.
    sandbox.commitFile(repository, ".gitattributes", "config/*.enc.yaml filter=crypt\n", "encrypt the settings");
    const QMap<QString, QByteArray> files = secrets();
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        sandbox.writeFile(repository, it.key(), it.value());
    sandbox.git(repository, {"add", "--", "config"});
    sandbox.git(repository, {"commit", "--quiet", "-m", "settings"});
}

void OwnFilter::edit(const QString& worktree)
{
    QFile file(worktree + "/" + edited);
    // gtest's ASSERT macros return from this void function only; the caller goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(editedContents), editedContents.size());
}

void OwnFilter::touch(const QString& worktree, int seconds)
{
    QFile file(worktree + "/" + edited);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The modification time is moved `seconds` from now, back in time when negative.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(seconds), QFileDevice::FileModificationTime));
}

void OwnFilter::makeRacilyClean(const GitSandbox& sandbox, const QString& worktree)
{
    // --git-path gives the index of the worktree asked about, a linked one included.
    const QString index = QString::fromUtf8(sandbox.git(worktree, {"rev-parse", "--path-format=absolute", "--git-path", "index"})).trimmed();
    QFile file(index);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << index.toStdString();
    // With the index an hour older than the files, git cannot trust their timestamps and must
    // compare contents, which runs the filter.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
}
