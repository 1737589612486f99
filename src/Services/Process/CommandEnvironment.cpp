/*
 * Builds the environment maps handed to child commands. noninteractive copies the whole system
 * environment, then overrides the variables that set prompts, locks, pagers, colour and locale. It
 * adds a command-scope core.fsmonitor setting and drops the variables that redirect git to another
 * repository. network adds failing askpass programs on top of that. appendGitConfig numbers new
 * settings after any the environment already carries.
 */
#include "Services/Process/CommandEnvironment.h"

#include <QProcessEnvironment>

#include <algorithm>
#include <limits>

EnvironmentMap CommandEnvironment::noninteractive()
{
    EnvironmentMap environment;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const QString& key : system.keys())
        environment.insert(key, system.value(key));

    environment.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
    environment.insert(QStringLiteral("GIT_OPTIONAL_LOCKS"), QStringLiteral("0"));
    environment.insert(QStringLiteral("GIT_PAGER"), QStringLiteral("cat"));
    environment.insert(QStringLiteral("PAGER"), QStringLiteral("cat"));
    // LC_ALL=C overrides any LANG or LC_* value copied from the system above.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    environment.insert(QStringLiteral("CLICOLOR"), QStringLiteral("0"));
    environment.insert(QStringLiteral("NO_COLOR"), QStringLiteral("1"));
    // Repositories beneath watched folders are outside input: their own configuration must not
    // make a status query start a program.
    appendGitConfig(environment, {{QStringLiteral("core.fsmonitor"), QStringLiteral("false")}});

    // These are removed after the copy, so an inherited value cannot point git at a repository or
    // index other than the one it finds itself.
    environment.remove(QStringLiteral("GIT_DIR"));
    environment.remove(QStringLiteral("GIT_WORK_TREE"));
    environment.remove(QStringLiteral("GIT_INDEX_FILE"));
    return environment;
}

EnvironmentMap CommandEnvironment::network()
{
    EnvironmentMap environment = noninteractive();
    // /usr/bin/false exits at once with failure, so a credential request fails instead of waiting
    // for input.
    environment.insert(QStringLiteral("GIT_ASKPASS"), QStringLiteral("/usr/bin/false"));
    environment.insert(QStringLiteral("SSH_ASKPASS"), QStringLiteral("/usr/bin/false"));
    return environment;
}

void CommandEnvironment::appendGitConfig(EnvironmentMap& environment, const GitConfigEntries& entries)
{
    const QString countKey = QStringLiteral("GIT_CONFIG_COUNT");
    // git reads the count as a decimal number and refuses every command when it is not one; an
    // empty count means none.
    qulonglong inherited = 0;
    const QString text = environment.value(countKey);
    if (!text.isEmpty()) {
        bool isNumber = false;
        inherited = text.toULongLong(&isNumber);
        const bool digitsOnly = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        // With GIT_CONFIG_COUNT=2 and one entry, the new pair becomes
        // GIT_CONFIG_KEY_2/GIT_CONFIG_VALUE_2 and the count becomes 3. A count such as +2, or one
        // so large that adding the entries would pass INT_MAX, resets to 0, and the new entries
        // then overwrite from index 0.
        if (!isNumber || !digitsOnly || inherited > qulonglong(std::numeric_limits<int>::max() - entries.size()))
            inherited = 0;
    }
    qulonglong index = inherited;
    for (const auto& [key, value] : entries) {
        environment.insert(QStringLiteral("GIT_CONFIG_KEY_%1").arg(index), key);
        environment.insert(QStringLiteral("GIT_CONFIG_VALUE_%1").arg(index), value);
        ++index;
    }
    environment.insert(countKey, QString::number(index));
}
