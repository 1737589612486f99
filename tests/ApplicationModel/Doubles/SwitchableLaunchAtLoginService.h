#pragma once

#include "Services/Permissions/LaunchAtLoginManaging.h"

#include <atomic>
#include <memory>

// Keeps the flag in memory, like the in-memory service, and refuses every change while a test
// says so (the desktop's own error).
class SwitchableLaunchAtLoginService final : public LaunchAtLoginManaging {
public:
    struct Box {
        std::atomic<bool> value = false;
        std::atomic<bool> refuses = false;
    };

    bool isEnabled() const override { return m_box->value; }
    Result<void> setEnabled(bool enabled) override
    {
        if (m_box->refuses)
            return std::unexpected(Failure(PlatformError{PlatformError::Domain::LoginItem, 1,
                                                         QStringLiteral("The autostart folder is not writable.")}));
        m_box->value = enabled;
        return {};
    }

    const std::shared_ptr<Box>& box() const { return m_box; }

private:
    std::shared_ptr<Box> m_box = std::make_shared<Box>();
};
