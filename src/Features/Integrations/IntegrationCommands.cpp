/*
 * Returns the fixed commands the integrations pane copies. The sign-in command names the default
 * GitHub host.
 */
#include "Features/Integrations/IntegrationCommands.h"

#include "Models/GitRemoteURL.h"

QString IntegrationCommands::installGit()
{
    return QStringLiteral("sudo apt install git");
}

QString IntegrationCommands::installGitHubCLI()
{
    return QStringLiteral("sudo apt install gh");
}

QString IntegrationCommands::signIn()
{
    return QStringLiteral("gh auth login --hostname ") + GitRemoteURL::defaultGitHubHost;
}

QString IntegrationCommands::signedIn(const QStringList& hosts)
{
    // An empty list gives "Signed in to " with nothing after it.
    return QStringLiteral("Signed in to ") + hosts.join(QStringLiteral(", "));
}
