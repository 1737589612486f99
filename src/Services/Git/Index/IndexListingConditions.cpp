// Git index: checks a repository's config text, git's environment and `git var -l` output.
#include "Services/Git/Index/IndexListingConditions.h"

#include <QByteArray>
#include <QList>
#include <QSet>

#include <algorithm>
#include <cctype>
#include <optional>

namespace {

bool isBooleanWord(const QByteArray& value)
{
    static const QSet<QByteArray> words{"true", "false", "yes", "no", "on", "off", "1", "0"};
    return words.contains(value.toLower());
}

bool isPlainKey(const QByteArray& key)
{
    if (key.isEmpty() || !std::isalpha(static_cast<unsigned char>(key.front())))
        return false;
    return std::all_of(key.cbegin(), key.cend(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; });
}

// What a `[core]` setting of a repository may hold without changing git's listing or making it
// refuse; any other core setting is asked about.
bool coreSettingAllowed(const QByteArray& key, const std::optional<QByteArray>& value)
{
    if (key == "repositoryformatversion")
        return value && (*value == "0" || *value == "1");
    if (key == "bare")
        return value && isBooleanWord(*value) && QSet<QByteArray>{"false", "no", "off", "0"}.contains(value->toLower());
    if (key == "logallrefupdates")
        return value && (isBooleanWord(*value) || value->toLower() == "always");
    static const QSet<QByteArray> booleans{"filemode", "ignorecase", "precomposeunicode", "symlinks"};
    return booleans.contains(key) && value && isBooleanWord(*value);
}

enum class Section { none, core, user, unchecked };

// Sections whose settings git reads only for commands other than a listing of the index.
// Sections git reads on every command (core, advice, branch, pack, push, index, feature, gc,
// fetch, extensions, include...) are not among them.
std::optional<Section> sectionFor(const QByteArray& name, bool hasSubsection)
{
    if (!hasSubsection) {
        if (name == "core")
            return Section::core;
        if (name == "user")
            return Section::user;
        if (name == "lfs" || name == "pull")
            return Section::unchecked;
        return std::nullopt;
    }
    static const QSet<QByteArray> named{"remote", "branch", "submodule", "filter", "lfs", "credential", "diff", "merge"};
    if (named.contains(name))
        return Section::unchecked;
    return std::nullopt;
}

std::optional<Section> parseSectionHeader(const QByteArray& line)
{
    const qsizetype close = line.indexOf(']');
    if (close < 0)
        return std::nullopt;
    // A setting may follow the header on the same line; such a file is asked about.
    const QByteArray rest = line.mid(close + 1).trimmed();
    if (!rest.isEmpty() && !rest.startsWith('#') && !rest.startsWith(';'))
        return std::nullopt;
    const QByteArray header = line.mid(1, close - 1).trimmed();
    const qsizetype space = header.indexOf(' ');
    if (space < 0) {
        if (!isPlainKey(header))
            return std::nullopt;
        return sectionFor(header.toLower(), false);
    }
    const QByteArray name = header.left(space);
    const QByteArray subsection = header.mid(space + 1).trimmed();
    if (!isPlainKey(name) || subsection.size() < 2 || !subsection.startsWith('"') || !subsection.endsWith('"')
        || subsection.count('"') != 2 || subsection.contains('\\'))
        return std::nullopt;
    return sectionFor(name.toLower(), true);
}

} // namespace

bool IndexListingConditions::repositoryConfigAllowsReading(QByteArrayView configText)
{
    Section section = Section::none;
    for (QByteArray line : configText.toByteArray().split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#') || line.startsWith(';'))
            continue;
        // A value continued on the next line is not read here.
        if (line.endsWith('\\'))
            return false;
        if (line.startsWith('[')) {
            const auto parsed = parseSectionHeader(line);
            if (!parsed)
                return false;
            section = *parsed;
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        const QByteArray key = (equals < 0 ? line : line.left(equals)).trimmed().toLower();
        const std::optional<QByteArray> value = equals < 0 ? std::nullopt : std::optional(line.mid(equals + 1).trimmed());
        if (!isPlainKey(key))
            return false;
        switch (section) {
        case Section::none:
            return false;
        case Section::core:
            if (!coreSettingAllowed(key, value))
                return false;
            break;
        case Section::user:
            if (key != "name" && key != "email" && key != "signingkey")
                return false;
            break;
        case Section::unchecked:
            break;
        }
    }
    return true;
}

bool IndexListingConditions::environmentAllowsReading(const EnvironmentMap& environment)
{
    // Git's variables that only name the user, a program or transport setting for other
    // commands, or settings (which `git var -l` shows and the other checks read).
    static const QSet<QString> harmless{
        QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("GIT_OPTIONAL_LOCKS"), QStringLiteral("GIT_PAGER"),
        QStringLiteral("GIT_ASKPASS"), QStringLiteral("GIT_EDITOR"), QStringLiteral("GIT_SEQUENCE_EDITOR"),
        QStringLiteral("GIT_AUTHOR_NAME"), QStringLiteral("GIT_AUTHOR_EMAIL"), QStringLiteral("GIT_AUTHOR_DATE"),
        QStringLiteral("GIT_COMMITTER_NAME"), QStringLiteral("GIT_COMMITTER_EMAIL"), QStringLiteral("GIT_COMMITTER_DATE"),
        QStringLiteral("GIT_SSH"), QStringLiteral("GIT_SSH_COMMAND"), QStringLiteral("GIT_SSH_VARIANT"),
        QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("GIT_CONFIG_GLOBAL"), QStringLiteral("GIT_CONFIG_SYSTEM"),
        QStringLiteral("GIT_CONFIG_PARAMETERS"), QStringLiteral("GIT_CONFIG_COUNT"), QStringLiteral("GIT_LITERAL_PATHSPECS"),
        QStringLiteral("GIT_EXEC_PATH"), QStringLiteral("GIT_TEMPLATE_DIR"), QStringLiteral("GIT_MERGE_AUTOEDIT"),
        QStringLiteral("GIT_REFLOG_ACTION"), QStringLiteral("GIT_DISCOVERY_ACROSS_FILESYSTEM"), QStringLiteral("GIT_FLUSH"),
        QStringLiteral("GIT_ALLOW_PROTOCOL"), QStringLiteral("GIT_PROTOCOL_FROM_USER"),
    };
    for (auto it = environment.cbegin(); it != environment.cend(); ++it) {
        const QString& name = it.key();
        if (!name.startsWith(QLatin1String("GIT_")) || harmless.contains(name)
            || name.startsWith(QLatin1String("GIT_CONFIG_KEY_")) || name.startsWith(QLatin1String("GIT_CONFIG_VALUE_"))
            || name.startsWith(QLatin1String("GIT_TRACE")) || name.startsWith(QLatin1String("GIT_HTTP_"))
            || name.startsWith(QLatin1String("GIT_SSL_")) || name.startsWith(QLatin1String("GIT_CURL_"))
            || name.startsWith(QLatin1String("GIT_PROXY_")) || name.startsWith(QLatin1String("GIT_LFS_")))
            continue;
        return false;
    }
    return true;
}

bool IndexListingConditions::userSettingsAllowReading(QByteArrayView gitVarListing)
{
    // Read into the repository's settings when git reads an index: git refuses a value it cannot parse.
    static const QSet<QByteArray> booleans{"core.commitgraph",        "core.multipackindex",  "commitgraph.readchangedpaths",
                                           "gc.writecommitgraph",     "fetch.writecommitgraph", "pack.usesparse",
                                           "feature.experimental",    "feature.manyfiles"};
    static const QSet<QByteArray> negotiation{"consecutive", "skipping", "noop", "default"};
    for (const QByteArray& line : gitVarListing.toByteArray().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        const QByteArray key = (equals < 0 ? line : line.left(equals)).toLower();
        const QByteArray value = equals < 0 ? QByteArray("true") : line.mid(equals + 1);
        // Settings that may apply to some repositories only, or change the index's form on the
        // fly (a sparse index in memory cannot be combined with a split one: git refuses).
        if (key.startsWith("includeif.") || key.startsWith("index.") || key == "core.splitindex"
            || key.startsWith("core.sparsecheckout"))
            return false;
        if (booleans.contains(key) && !isBooleanWord(value))
            return false;
        if (key == "fetch.negotiationalgorithm" && !negotiation.contains(value.toLower()))
            return false;
    }
    return true;
}
