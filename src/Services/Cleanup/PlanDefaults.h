// Cleanup: the settings a default plan is made from.
#pragma once

#include <QDateTime>
#include <QString>

// The settings that shape a default cleanup plan; the application model fills every field.
struct PlanDefaults {
    QString recoveryBranchPrefix = QStringLiteral("tallowmere/recovery");
    // The setting, and at the same time a signed-in GitHub host.
    bool createDraftPullRequests = true;
    bool preserveSmallLocalFiles = true;
    qint64 maxVaultFileBytes = 8 * 1024 * 1024;
    int retentionDays = 90;
    QDateTime now;
};
