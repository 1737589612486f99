/*
 * Checks that readable-path authorization grants readable paths and reports missing and unreadable
 * ones. A grant is a token that holds the path and no release; a refusal is a path-missing or
 * permission-denied error. `outcomeOf` turns each answer into one line of text, so the same
 * expectations work in-process and in an unprivileged child. That child is registered under
 * "path-access" and prints one line per path it is given. Tokens are also checked to run their
 * release on every end call.
 */
#include "Services/Permissions/ReadablePathAuthorization.h"
#include "Support/TemporaryFolder.h"
#include "Support/UnprivilegedChild.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

QString outcomeOf(const QString& path)
{
    // A grant counts as right only if the token names the same path and has no release to run. Any
    // other error falls through to its description.
    const auto access = ReadablePathAuthorization().beginAccess(path);
    if (access)
        return access->path == path && !access->release ? QStringLiteral("ok") : QStringLiteral("wrong token");
    if (const auto* missing = access.error().as<TallowmereError::PathMissing>())
        return QStringLiteral("pathMissing ") + missing->path;
    if (const auto* denied = access.error().as<TallowmereError::PermissionDenied>())
        return QStringLiteral("permissionDenied ") + denied->path;
    return access.error().description();
}

// Run as nobody: one line per path.
const bool registered = UnprivilegedChild::add(QStringLiteral("path-access"), [](const QStringList& paths) {
    for (const auto& path : paths)
        std::printf("%s\n", qUtf8Printable(outcomeOf(path)));
    // Zero is the child's exit status, which the parent checks before comparing lines.
    return 0;
});

TEST(ReadablePathAuthorization, MissingPathsAndDanglingLinksAreMissing)
{
    TemporaryFolder folder;
    const QString missing = folder.filePath("gone");
    const QString dangling = folder.filePath("dangling");
    // The link points at a name that does not exist, so the link itself exists but its target does
    // not.
    ASSERT_TRUE(QFile::link(folder.filePath("nowhere"), dangling));
    EXPECT_EQ(outcomeOf(missing), "pathMissing " + missing);
    EXPECT_EQ(outcomeOf(dangling), "pathMissing " + dangling);
    // An empty path is missing too, and the error carries the empty path.
    EXPECT_EQ(outcomeOf(QString()), "pathMissing ");

    const auto failure = ReadablePathAuthorization().beginAccess(missing);
    // The description names the path that is no longer found.
    EXPECT_EQ(failure.error().description(), missing + " no longer exists.");
}

TEST(ReadablePathAuthorization, ReadableFilesFoldersAndLinksAreGranted)
{
    TemporaryFolder folder;
    const QString file = folder.write("notes.txt", "x");
    const QString linked = folder.filePath("link");
    ASSERT_TRUE(QFile::link(folder.makeFolder("real"), linked));
    // A folder, a file and a link to a folder are all granted.
    for (const auto& path : {folder.path(), file, linked})
        EXPECT_EQ(outcomeOf(path), "ok") << path.toStdString();

    const auto token = ReadablePathAuthorization().beginAccess(file);
    ASSERT_TRUE(token);
    // Ending a token that has no release twice is harmless.
    token->end();
    token->end();
    // Neither the authorization data nor resolving stored data yields a value: both calls succeed
    // but hold nothing.
    const auto data = ReadablePathAuthorization().authorizationData(file);
    ASSERT_TRUE(data);
    EXPECT_FALSE(data->has_value());
    const auto resolved = ReadablePathAuthorization().resolve("data");
    ASSERT_TRUE(resolved);
    EXPECT_FALSE(resolved->has_value());
}

TEST(PathAccessToken, EndRunsTheReleaseEachTime)
{
    int released = 0;
    // The token calls its release on each end, not only the first, so two ends count two.
    const PathAccessToken token{QStringLiteral("/x"), [&] { ++released; }};
    token.end();
    token.end();
    EXPECT_EQ(released, 2);
}

TEST(ReadablePathAuthorization, AnOrdinaryUserIsDeniedWhatItMayNotRead)
{
    TemporaryFolder folder;
    const QString readable = folder.makeFolder("readable");
    const QString readableFile = folder.write("readable/file.txt", "x");
    const QString closedFolder = folder.makeFolder("closed");
    const QString privateFile = folder.write("private.txt", "secret");
    const QString hidden = folder.makeFolder("vault/inner");
    const QString linkToClosed = folder.filePath("link-to-closed");
    const QString missing = folder.filePath("missing");
    ASSERT_TRUE(QFile::link(closedFolder, linkToClosed));
    // Others get read and search rights on the readable folder and its file. The closed folder has
    // no rights at all, and the private file and the vault are owner-only.
    for (const auto& path : {readable, readableFile})
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ReadOther | QFile::ExeOther);
    QFile::setPermissions(closedFolder, {});
    QFile::setPermissions(privateFile, QFile::ReadOwner | QFile::WriteOwner);
    QFile::setPermissions(folder.filePath("vault"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The temporary folder itself is opened to others so the child can reach its entries.
    QFile::setPermissions(folder.path(), QFile::permissions(folder.path()) | QFile::ReadOther | QFile::ExeOther);
    UnprivilegedChild::openWayTo("/", folder.filePath("x"));

    const QStringList paths{readable, readableFile, closedFolder, privateFile, hidden, linkToClosed, missing};
    // The paths go to the child registered above, which prints one outcome per path in the same
    // order.
    const auto outcome = UnprivilegedChild::run("path-access", paths);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errorOutput.toStdString();
    const QStringList expected{
        "ok",
        "ok",
        "permissionDenied " + closedFolder,
        "permissionDenied " + privateFile,
        "permissionDenied " + hidden, // a folder that may not be searched hides it
        "permissionDenied " + linkToClosed,
        "pathMissing " + missing,
    };
    // Empty parts are skipped so the final newline adds no empty line.
    EXPECT_EQ(outcome.output.split('\n', Qt::SkipEmptyParts), expected);
}

} // namespace
