/*
 * Turns the symbol names the views use into freedesktop icon names through one constant table, and
 * prepares the icon theme lookup those names go through. `iconName` scans the table and `icon`
 * hands the found name to `QIcon::fromTheme`, while `symbols` lists the table's keys.
 * `installIconThemes` sets the search paths, the theme and the fallback that `fromTheme` uses, so
 * icons looked up before it runs search only what the platform set up.
 */
#include "App/SymbolIcons.h"

#include "Shared/Logging/Log.h"

#include <QDir>
#include <QStandardPaths>

#include <array>

namespace {

// One row of the table; both members point at string literals, which lets the whole table be
// constexpr.
struct Entry {
    const char* symbol;
    const char* icon;
};

// Names from the freedesktop Icon Naming list where it has one; the others are names
// that Breeze (the fallback theme) and most complete themes share.
constexpr std::array entries{
    // Storage levels and the tray icon.
    Entry{"internaldrive", "drive-harddisk"},
    Entry{"checkmark.circle", "emblem-ok-symbolic"},
    Entry{"exclamationmark.triangle", "dialog-warning"},
    Entry{"exclamationmark.octagon", "dialog-error"},
    // Dispositions.
    Entry{"cloud", "cloud-upload"},
    Entry{"arrow.up.doc", "document-export"},
    Entry{"person.fill.checkmark", "user-available"},
    Entry{"questionmark.circle", "dialog-question"},
    Entry{"lock", "object-locked"},
    // Sidebar sections.
    Entry{"square.grid.2x2", "view-grid"},
    Entry{"arrow.triangle.branch", "vcs-branch"},
    Entry{"folder", "folder"},
    Entry{"hammer", "tools"},
    Entry{"archivebox", "archive-insert"},
    Entry{"clock.arrow.circlepath", "view-history"},
    Entry{"puzzlepiece.extension", "plugins"},
    Entry{"gearshape", "configure"},
    Entry{"bell.badge", "preferences-desktop-notification-bell"},
    // Dashboard and lists.
    Entry{"arrow.up.right", "go-up"},
    Entry{"arrow.down.right", "go-down"},
    Entry{"arrow.clockwise", "view-refresh"},
    Entry{"sparkles", "tools-wizard"},
    Entry{"shippingbox", "package-x-generic"},
    Entry{"exclamationmark.bubble", "mail-mark-important"},
    Entry{"chart.xyaxis.line", "office-chart-line"},
    Entry{"chart.bar", "office-chart-bar"},
    Entry{"doc.text", "text-x-generic"},
    Entry{"doc", "text-x-generic"},
    Entry{"folder.badge.plus", "folder-new"},
    Entry{"folder.badge.minus", "edit-delete-remove"},
    Entry{"plus", "list-add"},
    Entry{"minus", "list-remove"},
    Entry{"trash", "user-trash"},
    Entry{"sidebar.right", "view-split-left-right"},
    Entry{"pin.fill", "pin"},
    Entry{"hand.raised", "process-stop"},
    // Cleanup stages.
    Entry{"checkmark.circle.fill", "emblem-ok-symbolic"},
    Entry{"circle.dotted", "state-sync"},
    Entry{"circle", "draw-circle"},
    // Tray panel, preferences, onboarding, integrations.
    Entry{"checklist", "view-task"},
    Entry{"macwindow", "window"},
    Entry{"arrow.down.circle", "download"},
    Entry{"pause.circle", "media-playback-pause"},
    Entry{"play.circle", "media-playback-start"},
    Entry{"power", "application-exit"},
    Entry{"bell", "notifications"},
    Entry{"bell.slash", "notifications-disabled"},
    Entry{"person.crop.circle.badge.exclamationmark", "user-offline"},
};

// Used twice: as the theme when the platform names none or only hicolor, and as the fallback
// behind any theme.
constexpr auto fallbackTheme = "breeze";

} // namespace

// A linear scan with an exact, case-sensitive match, so "Folder" finds nothing while "folder"
// gives "folder"; two symbols may share an icon, as "doc" and "doc.text" do.
QString SymbolIcons::iconName(const QString& symbol)
{
    for (const Entry& entry : entries) {
        if (symbol == QLatin1String(entry.symbol))
            return QString::fromLatin1(entry.icon);
    }
    // The empty name is the one answer for an unknown symbol, and QML's `Icons.name` passes it on
    // unchanged.
    return {};
}

QIcon SymbolIcons::icon(const QString& symbol)
{
    const QString name = iconName(symbol);
    // Only a symbol missing from the table is logged; a known name that no searched theme holds
    // still goes to `fromTheme` without a warning.
    if (name.isEmpty()) {
        qCWarning(Log::app) << "No icon for the symbol" << symbol;
        return {};
    }
    return QIcon::fromTheme(name);
}

QStringList SymbolIcons::symbols()
{
    // Built fresh on each call, in the table's order, with one string per row.
    QStringList all;
    for (const Entry& entry : entries)
        all.append(QString::fromLatin1(entry.symbol));
    return all;
}

void SymbolIcons::installIconThemes()
{
    // Starts from the platform's own paths and appends to them, so those keep their place ahead of
    // the folders added here.
    QStringList paths = QIcon::themeSearchPaths();
    // Skips a folder already listed or absent on disk, so a location reached twice, such as
    // /usr/share/icons from the data dirs and again below, appears once.
    auto add = [&paths](const QString& path) {
        if (!paths.contains(path) && QDir(path).exists())
            paths.append(path);
    };
    // The user's writable data folder first, then each system data folder, each with "icons"
    // appended.
    add(QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("icons")));
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        add(QDir(data).filePath(QStringLiteral("icons")));
    add(QStringLiteral("/usr/share/icons"));
    QIcon::setThemeSearchPaths(paths);

    const QString current = QIcon::themeName();
    // hicolor is the freedesktop base theme, so it counts as no choice; a theme the platform did
    // name is left as it is.
    if (current.isEmpty() || current == QLatin1String("hicolor"))
        QIcon::setThemeName(QString::fromLatin1(fallbackTheme));
    // Set whatever the theme is, so a name missing from the user's theme is looked up in Breeze.
    QIcon::setFallbackThemeName(QString::fromLatin1(fallbackTheme));
}
