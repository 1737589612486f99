#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The commands the integrations pane offers to copy, and its signed-in line. The install commands
// are this platform's (Debian's packages); the sign-in names the default GitHub host, the one the
// GitHub service talks to when a remote names no other.
class IntegrationCommands : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QString installGit READ installGit CONSTANT)
    Q_PROPERTY(QString installGitHubCLI READ installGitHubCLI CONSTANT)
    Q_PROPERTY(QString signIn READ signIn CONSTANT)

public:
    using QObject::QObject;

    static QString installGit();
    static QString installGitHubCLI();
    static QString signIn();
    // "Signed in to " and the hosts, in their order, joined with ", ".
    Q_INVOKABLE static QString signedIn(const QStringList& hosts);
};
