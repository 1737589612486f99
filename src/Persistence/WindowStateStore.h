#pragma once

#include "Persistence/JsonFileStore.h"

#include <QRect>
#include <QString>

#include <optional>

// How the main window was left: its frame, whether it was maximized, and the section it showed.
struct WindowState {
    std::optional<QRect> geometry;
    bool maximized = false;
    // A section's raw value; empty: none was recorded.
    QString section;

    static JsonDocumentCoding<WindowState> coding();

    bool operator==(const WindowState&) const = default;
};

// Keeps "window-state.json" in the user's state folder ($XDG_STATE_HOME/Tallowmere, else
// ~/.local/state/Tallowmere), where desktop programs keep how their windows were left. Safe from
// any thread.
class WindowStateStore {
public:
    static constexpr auto fileName = "window-state.json";

    // The state folder, computed on each use; reading it creates nothing.
    static QString defaultDirectory();

    explicit WindowStateStore(JsonFileStoreOptions options = {defaultDirectory(), nullptr});

    // The state left by the last run; the default when none was kept or it cannot be read.
    WindowState load();
    Result<void> save(const WindowState& state);

private:
    JsonFileStore<WindowState> m_store;
};
