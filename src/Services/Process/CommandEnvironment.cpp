#include "Services/Process/CommandEnvironment.h"

#include <QProcessEnvironment>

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
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    environment.insert(QStringLiteral("CLICOLOR"), QStringLiteral("0"));
    environment.insert(QStringLiteral("NO_COLOR"), QStringLiteral("1"));
    // Repositories beneath watched folders are outside input: their own configuration must not
    // make a status query start a program.
    environment.insert(QStringLiteral("GIT_CONFIG_COUNT"), QStringLiteral("1"));
    environment.insert(QStringLiteral("GIT_CONFIG_KEY_0"), QStringLiteral("core.fsmonitor"));
    environment.insert(QStringLiteral("GIT_CONFIG_VALUE_0"), QStringLiteral("false"));

    environment.remove(QStringLiteral("GIT_DIR"));
    environment.remove(QStringLiteral("GIT_WORK_TREE"));
    environment.remove(QStringLiteral("GIT_INDEX_FILE"));
    return environment;
}

EnvironmentMap CommandEnvironment::network()
{
    EnvironmentMap environment = noninteractive();
    environment.insert(QStringLiteral("GIT_ASKPASS"), QStringLiteral("/usr/bin/false"));
    environment.insert(QStringLiteral("SSH_ASKPASS"), QStringLiteral("/usr/bin/false"));
    return environment;
}
