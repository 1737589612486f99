#pragma once

// Brings the application forward: the first window that can be the main window is raised and
// focused. A window that does not exist is never created or reopened.
class ApplicationActivating {
public:
    virtual ~ApplicationActivating() = default;
    virtual void activateApp() = 0;
};
