// Git inspection: the name tables, and the rules matching names, extensions and folders to them.
#include "Services/Git/Inspection/IgnoredFileClassifier.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Strips trailing slashes but never the last character, then keeps what follows the final slash:
// "a/b/" gives "b", "/" and "//" give "/", and "" stays "".
QString lastPathComponent(const QString& name)
{
    QString trimmed = name;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || trimmed.size() == 1)
        return trimmed;
    return trimmed.mid(slash + 1);
}

// The text after the last ".", where a leading "." alone starts no extension.
QString pathExtension(const QString& name)
{
    // A dot at index 0 is skipped, so ".env" has no extension, "a.tar.gz" gives "gz", and "key."
    // gives an empty extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot + 1) : QString();
}

// A key, certificate or env file by the form of its name. `name` is already lower-cased.
bool isKeyOrEnvFile(const QString& name)
{
    // The exact-name table is lower-cased when it is built, so it matches the lower-cased `name`
    // directly.
    if (IgnoredFileClassifier::sensitiveExactNames().contains(name))
        return true;
    // Catches variants on either side of the dot, such as ".env.local" and "staging.env", that the
    // exact-name table does not hold.
    if (name.startsWith(QLatin1String(".env")) || name.endsWith(QLatin1String(".env")))
        return true;
    // Prefixes rather than exact names, so "id_rsa.pub" and "service-account-prod.json" count as
    // well.
    static const std::array keyFilePrefixes{QLatin1String("service-account"), QLatin1String("serviceaccount"),
                                            QLatin1String("id_rsa"), QLatin1String("id_ed25519")};
    for (const auto& prefix : keyFilePrefixes)
        if (name.startsWith(prefix))
            return true;
    // An empty extension can never match the table, so the check below only consults it for names
    // that have one, such as "server.pem" giving "pem".
    const QString extension = pathExtension(name);
    return !extension.isEmpty() && IgnoredFileClassifier::sensitiveExtensions().contains(extension);
}

// A name that speaks of secrets or credentials anywhere in it. `name` is already lower-cased.
bool mentionsSecrets(const QString& name)
{
    // Substring tests, so "aws-credentials" and "client_secret.json" both match; "credential" also
    // covers "credentials".
    if (name.contains(QLatin1String("credential")) || name.contains(QLatin1String("secret")))
        return true;
    // "signing" alone is too common, so it needs a second word: "signing-key.json" and
    // "signing.config" match, "signing.md" does not.
    return name.contains(QLatin1String("signing"))
        && (name.contains(QLatin1String("config")) || name.contains(QLatin1String("key")));
}

// `name` is already lower-cased.
bool isSensitive(const QString& name)
{
    // The folder names are checked here too because `classify` applies this test to folders as
    // well as files, so ".ssh" comes out sensitive.
    return isKeyOrEnvFile(name) || IgnoredFileClassifier::sensitiveFolderNames().contains(name) || mentionsSecrets(name);
}

// Whether a file named so holds data or settings rather than code: a name that speaks of secrets
// marks a credential file only then ("client_secret.json", not "SecretsManager.java").
bool isDataFile(const QString& name)
{
    // Extensions of data and settings files; source-code extensions are left out on purpose, so a
    // name that mentions secrets only counts in a file that holds data.
    static const QSet<QString> dataExtensions{
        QStringLiteral("json"), QStringLiteral("yaml"), QStringLiteral("yml"), QStringLiteral("toml"),
        QStringLiteral("ini"), QStringLiteral("conf"), QStringLiteral("cfg"), QStringLiteral("properties"),
        QStringLiteral("txt"), QStringLiteral("xml"), QStringLiteral("plist"), QStringLiteral("csv"),
    };
    const QString extension = pathExtension(name);
    // A name without an extension counts as data, so "aws-credentials" and ".secret" qualify.
    return extension.isEmpty() || dataExtensions.contains(extension);
}

} // namespace

// Some names are mixed case ("DerivedData", "Pods"); `classify` looks up both the name as written
// and its lower-cased form.
const QSet<QString>& IgnoredFileClassifier::rebuildableNames()
{
    static const QSet<QString> names{
        QStringLiteral("node_modules"), QStringLiteral(".next"), QStringLiteral(".nuxt"),
        QStringLiteral(".turbo"), QStringLiteral(".parcel-cache"), QStringLiteral(".svelte-kit"),
        QStringLiteral("dist"), QStringLiteral("build"), QStringLiteral("out"),
        QStringLiteral("target"), QStringLiteral(".output"), QStringLiteral(".cache"),
        QStringLiteral(".gradle"), QStringLiteral("DerivedData"), QStringLiteral(".build"),
        QStringLiteral("Pods"), QStringLiteral("__pycache__"), QStringLiteral(".pytest_cache"),
        QStringLiteral(".mypy_cache"), QStringLiteral(".ruff_cache"), QStringLiteral(".venv"),
        QStringLiteral("venv"), QStringLiteral("coverage"), QStringLiteral(".nyc_output"),
        QStringLiteral(".angular"), QStringLiteral(".vite"), QStringLiteral(".eslintcache"),
    };
    return names;
}

const QSet<QString>& IgnoredFileClassifier::sensitiveExactNames()
{
    // Held lower-cased: candidates are compared after lower-casing.
    static const QSet<QString> names = [] {
        const QStringList written{
            QStringLiteral(".env"), QStringLiteral(".npmrc"), QStringLiteral(".pypirc"),
            QStringLiteral(".netrc"), QStringLiteral("credentials"), QStringLiteral("credentials.json"),
            QStringLiteral("id_rsa"), QStringLiteral("id_ed25519"), QStringLiteral("id_ecdsa"),
            QStringLiteral(".masterkey"), QStringLiteral("secrets.json"), QStringLiteral("GoogleService-Info.plist"),
            QStringLiteral("google-services.json"),
        };
        QSet<QString> lowered;
        for (const QString& name : written)
            lowered.insert(name.toLower());
        return lowered;
    }();
    return names;
}

const QSet<QString>& IgnoredFileClassifier::sensitiveFolderNames()
{
    static const QSet<QString> names{QStringLiteral(".ssh"), QStringLiteral(".gnupg")};
    return names;
}

const QSet<QString>& IgnoredFileClassifier::sensitiveExtensions()
{
    static const QSet<QString> extensions{
        QStringLiteral("pem"), QStringLiteral("key"), QStringLiteral("p12"), QStringLiteral("pfx"),
        QStringLiteral("keystore"), QStringLiteral("jks"), QStringLiteral("mobileprovision"),
        QStringLiteral("provisionprofile"), QStringLiteral("cer"), QStringLiteral("der"),
    };
    return extensions;
}

// Only one trailing slash is chopped before splitting, and empty pieces are dropped, so
// "node_modules/", "node_modules/a/b.js" and "/node_modules" all give "node_modules" once; "/"
// gives nothing.
QStringList IgnoredFileClassifier::topLevelEntries(const QStringList& paths)
{
    QStringList names;
    QSet<QString> seen;
    for (const QString& path : paths) {
        QString candidate = path;
        if (candidate.endsWith(QLatin1Char('/')))
            candidate.chop(1);
        const QStringList pieces = candidate.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (!pieces.isEmpty())
            candidate = pieces.first();
        if (candidate.isEmpty() || seen.contains(candidate))
            continue;
        seen.insert(candidate);
        names.append(candidate);
    }
    return names;
}

// Unlike `topLevelEntries`, the whole path is kept. Duplicates are found after chopping one slash,
// so "build/" and "build" are listed once, as "build". Letter case is compared as written.
QStringList IgnoredFileClassifier::entryPaths(const QStringList& paths)
{
    QStringList result;
    QSet<QString> seen;
    for (const QString& path : paths) {
        QString candidate = path;
        if (candidate.endsWith(QLatin1Char('/')))
            candidate.chop(1);
        if (candidate.isEmpty() || seen.contains(candidate))
            continue;
        seen.insert(candidate);
        result.append(candidate);
    }
    return result;
}

// Example: "Config/.SSH/" is reduced to ".SSH", which is lowered to ".ssh" and found among the
// sensitive folder names. For "Build", the rebuildable lookup succeeds on the lowered "build".
IgnoredEntryClass IgnoredFileClassifier::classify(const QString& name)
{
    const QString component = lastPathComponent(name);
    const QString lowered = component.toLower();
    if (isSensitive(lowered))
        return IgnoredEntryClass::sensitive;
    // Sensitive is tested first, so a name matching both tables is sensitive.
    if (rebuildableNames().contains(component) || rebuildableNames().contains(lowered))
        return IgnoredEntryClass::rebuildable;
    return IgnoredEntryClass::unknown;
}

// An empty path, or one made only of slashes, has no components and is never kept off remotes.
bool IgnoredFileClassifier::keepsOffRemotes(const QString& relativePath)
{
    const QStringList components = relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (components.isEmpty())
        return false;
    // Only the file's own name goes through the narrower test. For example,
    // "src/SecretsManager.java" mentions secrets, but "java" is not a data extension, so the test
    // falls through to the folder check.
    const QString name = components.last().toLower();
    if (isKeyOrEnvFile(name) || (mentionsSecrets(name) && isDataFile(name)))
        return true;
    // Each parent folder goes through the full `classify`, so "secrets/notes.md" is kept off
    // because "secrets" mentions secrets. The last component is excluded because it was judged
    // above.
    return std::ranges::any_of(components.first(components.size() - 1),
                               [](const QString& folder) { return classify(folder) == IgnoredEntryClass::sensitive; });
}

std::optional<QString> IgnoredFileClassifier::rebuildHint(const QString& name)
{
    // The table is built once, flattening each group so that every folder name maps to its group's
    // shared hint.
    static const QHash<QString, QString> hints = [] {
        const std::pair<QStringList, QString> groups[]{
            {{QStringLiteral("node_modules")}, QStringLiteral("npm install / pnpm install / yarn")},
            {{QStringLiteral(".next")}, QStringLiteral("next build")},
            {{QStringLiteral(".nuxt"), QStringLiteral(".output")}, QStringLiteral("nuxt build")},
            {{QStringLiteral(".turbo"), QStringLiteral(".vite"), QStringLiteral(".parcel-cache"), QStringLiteral(".cache"),
              QStringLiteral(".eslintcache")},
             QStringLiteral("the next build or lint run")},
            {{QStringLiteral("dist"), QStringLiteral("build"), QStringLiteral("out")},
             QStringLiteral("the project's build command")},
            {{QStringLiteral("target")}, QStringLiteral("cargo build")},
            {{QStringLiteral(".build")}, QStringLiteral("swift build")},
            {{QStringLiteral("DerivedData")}, QStringLiteral("an Xcode build")},
            {{QStringLiteral("Pods")}, QStringLiteral("pod install")},
            {{QStringLiteral(".venv"), QStringLiteral("venv")}, QStringLiteral("python -m venv")},
            {{QStringLiteral("__pycache__"), QStringLiteral(".pytest_cache"), QStringLiteral(".mypy_cache"),
              QStringLiteral(".ruff_cache")},
             QStringLiteral("the next Python run")},
            {{QStringLiteral(".gradle")}, QStringLiteral("a Gradle build")},
            {{QStringLiteral("coverage"), QStringLiteral(".nyc_output")}, QStringLiteral("the next test run")},
        };
        QHash<QString, QString> byName;
        for (const auto& [names, hint] : groups)
            for (const QString& each : names)
                byName.insert(each, hint);
        return byName;
    }();
    // The lookup is exact: "target" finds "cargo build", while "Target" gives no hint.
    const auto found = hints.constFind(name);
    if (found == hints.constEnd())
        return std::nullopt;
    return *found;
}
