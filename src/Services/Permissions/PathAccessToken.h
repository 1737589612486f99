#pragma once

#include <QString>

#include <functional>

// Access to a path granted by a path authorization; end() gives it back.
struct PathAccessToken {
    QString path;
    // Run when access ends; callable from any thread. None when nothing needs releasing.
    std::function<void()> release;

    void end() const
    {
        if (release)
            release();
    }
};
