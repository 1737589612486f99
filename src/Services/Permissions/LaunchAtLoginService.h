#pragma once

#include "Services/Permissions/LaunchAtLoginManaging.h"

#include <QString>
#include <QStringList>

// Launch at login through the desktop's autostart folder: an entry in
// $XDG_CONFIG_HOME/autostart (else ~/.config/autostart) that runs this program. Enabling writes
// the entry atomically; disabling removes it.
class LaunchAtLoginService final : public LaunchAtLoginManaging {
public:
    static inline const QString defaultEntryName = QStringLiteral("tallowmere.desktop");

    // The entry starts `executablePath`, the running program when empty.
    explicit LaunchAtLoginService(QString executablePath = {}, QString entryName = defaultEntryName);

    // True while the entry exists and the desktop is not told to skip it (Hidden=true, or
    // X-GNOME-Autostart-enabled=false, which desktops write when the user turns it off there).
    bool isEnabled() const override;
    Result<void> setEnabled(bool enabled) override;

    QString entryPath() const;
    static QString autostartFolder();
    // The Exec value for a command line, quoted and escaped as desktop entries require.
    static QString execValue(const QStringList& commandLine);

private:
    QString executable() const;

    QString m_executablePath;
    QString m_entryName;
};
