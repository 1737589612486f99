/*
 * Holds the launch-at-login flag in a Box shared by every copy of the service. box() hands out
 * that pointer, so its holder can read or change the flag without calling setEnabled.
 */
#pragma once

#include "Services/Permissions/LaunchAtLoginManaging.h"

#include <memory>

// Keeps the flag in memory; copies share it. Never fails.
class InMemoryLaunchAtLoginService final : public LaunchAtLoginManaging {
public:
    struct Box {
        bool value = false;
    };

    bool isEnabled() const override { return m_box->value; }
    Result<void> setEnabled(bool enabled) override
    {
        m_box->value = enabled;
        return {};
    }

    const std::shared_ptr<Box>& box() const { return m_box; }

private:
    std::shared_ptr<Box> m_box = std::make_shared<Box>();
};
