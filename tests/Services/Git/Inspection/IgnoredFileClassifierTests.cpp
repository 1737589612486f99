/*
 * Tests the IgnoredFileClassifier free functions. They reduce git's ignored paths to top-level
 * names or to de-duplicated entry paths, sort a name into rebuildable, sensitive or unknown,
 * decide whether an untracked path is kept off remotes, and give rebuild hints. Most tests are
 * tables of input paired with the expected result. The last test runs real git status in a sandbox
 * repository and passes its ignored paths through the parser, then topLevelEntries, then classify.
 */
#include "Services/Git/GitPorcelainParser.h"
#include "Services/Git/Inspection/IgnoredFileClassifier.h"
#include "Support/GitSandbox.h"

#include <gtest/gtest.h>

namespace {

using namespace IgnoredFileClassifier;

TEST(IgnoredFileClassifier, TopLevelEntries)
{
    // Empty and "/" give nothing. Paths under one folder collapse to one name, so "node_modules/"
    // and "node_modules/a/b.js" both give "node_modules". A leading slash is dropped, so
    // "/abs/path" and "abs" give a single "abs".
    const std::pair<QStringList, QStringList> cases[]{
        {{"node_modules/", "node_modules/a/b.js", "dist/x", ".env"}, {"node_modules", "dist", ".env"}},
        {{"", "/"}, {}},
        {{"a//"}, {"a"}},
        {{"/abs/path", "abs"}, {"abs"}},
        {{"vendor/bundle/"}, {"vendor"}},
    };
    for (const auto& [paths, names] : cases)
        EXPECT_EQ(topLevelEntries(paths), names) << paths.join(", ").toStdString();
}

TEST(IgnoredFileClassifier, EntryPathsKeepWhereGitFoundThem)
{
    // Unlike topLevelEntries, a nested file keeps its full path, such as "backend/logs/a.log".
    // Only a trailing slash is removed, so "dist/", "dist" and "dist/" become one "dist".
    const std::pair<QStringList, QStringList> cases[]{
        {{"node_modules/", "backend/.env", "backend/logs/a.log", ".env"},
         {"node_modules", "backend/.env", "backend/logs/a.log", ".env"}},
        {{"", "/"}, {}},
        {{"dist/", "dist", "dist/"}, {"dist"}},
    };
    for (const auto& [paths, entries] : cases)
        EXPECT_EQ(entryPaths(paths), entries) << paths.join(", ").toStdString();
}

TEST(IgnoredFileClassifier, Classes)
{
    using enum IgnoredEntryClass;
    // Case matters for some names only: "Node_Modules" is rebuildable, and so is "DerivedData",
    // but "deriveddata" is unknown. "id_rsa.pub" is sensitive while "id_ecdsa.pub" is unknown. A
    // bare "key" or ".pem" is unknown, while "build/.env" is sensitive.
    const std::pair<const char*, IgnoredEntryClass> cases[]{
        {"node_modules", rebuildable}, {"Node_Modules", rebuildable}, {"DerivedData", rebuildable},
        {"deriveddata", unknown},      {"pods", unknown},             {"vendor", unknown},
        {".svelte-kit", rebuildable},  {".cache", rebuildable},       {"GoogleService-Info.plist", sensitive},
        {"googleservice-info.plist", sensitive}, {"ID_RSA", sensitive}, {".envrc", sensitive},
        {".env.local", sensitive},     {"prod.env", sensitive},       {"id_rsa.pub", sensitive},
        {"id_ecdsa.pub", unknown},     {"server.key", sensitive},     {"Cert.PEM", sensitive},
        {"app.mobileprovision", sensitive}, {"key", unknown},         {".pem", unknown},
        {"signing-config.json", sensitive}, {"signing.keystore", sensitive}, {"signing.txt", unknown},
        {"client_secret.json", sensitive}, {"aws-credentials", sensitive}, {"ServiceAccount-prod.json", sensitive},
        {"build/.env", sensitive},     {"out/", rebuildable},
        // Sensitive wins over rebuildable.
        {".env", sensitive},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(classify(name), expected) << name;
}

// Untracked files: keys, credentials and env files by their own name, anything beneath a folder of
// secrets; source code is work to commit, whatever it is called.
TEST(IgnoredFileClassifier, UntrackedFilesKeptOffRemotes)
{
    // A name that only sounds secret, like "src/SecretsManager.java", is not kept. Anything
    // beneath a folder of secrets is kept, such as "src/secret/Vault.java" or ".ssh/deploy".
    const std::pair<const char*, bool> cases[]{
        {"src/SecretsManager.java", false}, {"src/CredentialStore.kt", false}, {"build/notes.txt", false},
        {"config/client_secret.json", true}, {"aws-credentials", true},      {"deploy/.env.production", true},
        {"certs/server.pem", true},          {"secrets/db.txt", true},       {".ssh/deploy", true},
        {"home/.GnuPG/pubring.kbx", true},   {"src/secret/Vault.java", true},
    };
    for (const auto& [path, kept] : cases)
        EXPECT_EQ(keepsOffRemotes(path), kept) << path;
}

TEST(IgnoredFileClassifier, RebuildHintsNeedTheExactName)
{
    EXPECT_EQ(rebuildHint(".cache"), "the next build or lint run");
    EXPECT_EQ(rebuildHint("dist"), "the project's build command");
    EXPECT_EQ(rebuildHint("target"), "cargo build");
    EXPECT_EQ(rebuildHint("Pods"), "pod install");
    EXPECT_EQ(rebuildHint(".output"), "nuxt build");
    // The hint lookup needs the exact name, so "Node_Modules" gets no hint even though classify
    // calls it rebuildable.
    EXPECT_EQ(rebuildHint("Node_Modules"), std::nullopt);
    EXPECT_EQ(rebuildHint(".svelte-kit"), std::nullopt);
    EXPECT_EQ(rebuildHint(".angular"), std::nullopt);
    // Every name with a hint is rebuildable.
    for (const QString& name : rebuildableNames()) {
        if (rebuildHint(name)) {
            EXPECT_EQ(classify(name), IgnoredEntryClass::rebuildable) << name.toStdString();
        }
    }
    // These counts pin the size of each name table, so adding or removing a name must change them.
    EXPECT_EQ(rebuildableNames().size(), 27);
    EXPECT_EQ(sensitiveExactNames().size(), 13);
    EXPECT_EQ(sensitiveExtensions().size(), 10);
}

TEST(IgnoredFileClassifier, IgnoredPathsFromGitStatus)
{
    GitSandbox sandbox;
    const QString repo = sandbox.makeRepository("repo");
    sandbox.commitFile(repo, ".gitignore", "node_modules/\n.env*\ndist/\n*.key\n");
    for (const char* file : {"node_modules/a/b.js", "node_modules/c.js", ".env.local", "dist/app.js", "deploy.key"})
        sandbox.folder().write(QStringLiteral("repo/") + file, "x");

    const QByteArray output =
        sandbox.git(repo, {"status", "--porcelain=v2", "-z", "--untracked-files=all", "--ignored=traditional"});
    // git lists files beneath node_modules and dist, and topLevelEntries reduces each folder to
    // one name.
    const QStringList names = topLevelEntries(GitPorcelainParser::parseStatus(output).ignoredPaths);
    EXPECT_EQ(names, QStringList({".env.local", "deploy.key", "dist", "node_modules"}));
    QList<IgnoredEntryClass> classes;
    for (const QString& name : names)
        classes << classify(name);
    using enum IgnoredEntryClass;
    // The classes follow the order of names: the two files are sensitive and the two folders
    // rebuildable.
    EXPECT_EQ(classes, QList<IgnoredEntryClass>({sensitive, sensitive, rebuildable, rebuildable}));
}

} // namespace
