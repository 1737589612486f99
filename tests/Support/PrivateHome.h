#pragma once

// A private HOME and XDG folders for a whole test program, so that no test reads or writes the
// user's files (their Trash, settings, git configuration). Made before the application object.
#include <QTemporaryDir>

class PrivateHome {
public:
    PrivateHome();
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    bool isValid() const { return m_root.isValid(); }

private:
    QTemporaryDir m_root;
};
