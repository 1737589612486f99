/*
 * Wraps a GitHubIntegrationStatus so QML can read whether gh is installed and signed in. The
 * optional version, executable path and error text read as null when absent. isAuthenticated is
 * asked of the status on each read, not stored here.
 */
#pragma once

#include "ApplicationModel/Values/QmlValue.h"
#include "Services/GitHub/GitHubIntegrationStatus.h"

#include <QtQml/qqmlregistration.h>

// Whether gh is installed and signed in, as QML reads it; absent texts are null.
class GitHubStatusValue {
    Q_GADGET
    QML_VALUE_TYPE(gitHubStatus)
    Q_PROPERTY(bool isInstalled READ isInstalled CONSTANT)
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated CONSTANT)
    Q_PROPERTY(QVariant version READ version CONSTANT)
    Q_PROPERTY(QStringList authenticatedHosts READ authenticatedHosts CONSTANT)
    Q_PROPERTY(QVariant executablePath READ executablePath CONSTANT)
    Q_PROPERTY(QVariant errorDescription READ errorDescription CONSTANT)

public:
    GitHubStatusValue() = default;
    explicit GitHubStatusValue(GitHubIntegrationStatus status) : m_status(std::move(status)) {}

    bool isInstalled() const { return m_status.isInstalled; }
    // Calls the status's own isAuthenticated(), so this stays in step with however the status
    // decides it.
    bool isAuthenticated() const { return m_status.isAuthenticated(); }
    QVariant version() const { return QmlValue::of(m_status.version); }
    QStringList authenticatedHosts() const { return m_status.authenticatedHosts; }
    QVariant executablePath() const { return QmlValue::of(m_status.executablePath); }
    QVariant errorDescription() const { return QmlValue::of(m_status.errorDescription); }

    // Equal only when the two wrapped statuses compare equal.
    bool operator==(const GitHubStatusValue&) const = default;

private:
    GitHubIntegrationStatus m_status;
};
