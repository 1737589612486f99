// Running git: runs `ssh -G` for a plain host name and reads its "hostname" line.
#include "Services/Git/SshHostName.h"

#include "Services/Process/CommandEnvironment.h"

#include <QRegularExpression>
#include <QStandardPaths>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// Reading the configuration takes milliseconds; a `Match exec` of the user's may take longer.
constexpr Seconds ResolveTimeout = 10s;

} // namespace

bool SshHostName::isPlainHost(const QString& host)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9._-]{0,252}$"));
    return plain.match(host).hasMatch();
}

std::optional<QString> SshHostName::resolved(ProcessRunning& runner, const QString& host, std::stop_token stop)
{
    if (!isPlainHost(host))
        return std::nullopt;
    // The ssh git itself runs for a remote where nothing else is set.
    const QString ssh = QStandardPaths::findExecutable(QStringLiteral("ssh"));
    if (ssh.isEmpty())
        return std::nullopt;
    CommandInvocation invocation;
    invocation.executablePath = ssh;
    invocation.arguments = {QStringLiteral("-G"), QStringLiteral("--"), host};
    invocation.environment = CommandEnvironment::noninteractive();
    invocation.timeout = ResolveTimeout;
    const auto printed = runner.run(invocation, std::move(stop));
    if (!printed || printed->exitCode != 0)
        return std::nullopt;
    for (const QString& line : printed->outputString().split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1String("hostname "))) {
            const QString name = trimmed.mid(9).trimmed();
            return name.isEmpty() ? std::nullopt : std::optional(name);
        }
    }
    return std::nullopt;
}
