#pragma once

#include <QtGlobal>

// What the notification buttons may ask of the application model about the current storage
// incident. Both calls are made on the main thread, so they never race the model's own
// evaluation of storage readings; neither posts or cancels a notification.
class IncidentHandling {
public:
    virtual ~IncidentHandling() = default;
    // Snoozes the incident until `hours` hours from now.
    virtual void snoozeIncident(qint64 hours) = 0;
    // Keeps the incident quiet for good.
    virtual void ignoreCurrentIncident() = 0;
};
