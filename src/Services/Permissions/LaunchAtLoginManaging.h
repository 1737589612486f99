#pragma once

#include "Shared/Errors/Failure.h"

// Whether the application starts when the user logs in.
class LaunchAtLoginManaging {
public:
    virtual ~LaunchAtLoginManaging() = default;
    virtual bool isEnabled() const = 0;
    // Fails with the system's own error (a PlatformError of the login-item domain).
    virtual Result<void> setEnabled(bool enabled) = 0;
};
