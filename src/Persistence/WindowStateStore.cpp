/*
 * Turns the main window's frame, maximized flag and shown section into a JSON object tagged with a
 * schema version, and reads it back with version, range and validity checks. It also finds the
 * per-user state folder. WindowStateStore hands this coding, a default WindowState and the size
 * limit to a JsonFileStore, which does the reading and writing; load and save only forward to it.
 */
#include "Persistence/WindowStateStore.h"

#include "Branding/Brand.h"
#include "Shared/Foundation/Json.h"

#include <QDir>
#include <QJsonObject>

namespace {
constexpr int schemaVersion = 1;
// The file holds a handful of numbers.
constexpr qint64 largestFile = 1024 * 1024;
}

JsonDocumentCoding<WindowState> WindowState::coding()
{
    return {
        [](const WindowState& state) -> QJsonValue {
            QJsonObject object{
                {QStringLiteral("schemaVersion"), schemaVersion},
                {QStringLiteral("maximized"), state.maximized},
                {QStringLiteral("section"), state.section},
            };
            // The four frame keys are written only together and only when a frame exists; the
            // decoder reads them only when "width" is present.
            if (state.geometry) {
                object.insert(QStringLiteral("x"), state.geometry->x());
                object.insert(QStringLiteral("y"), state.geometry->y());
                object.insert(QStringLiteral("width"), state.geometry->width());
                object.insert(QStringLiteral("height"), state.geometry->height());
            }
            return object;
        },
        [](const QJsonValue& value) -> std::expected<WindowState, QString> {
            if (!value.isObject())
                return std::unexpected(QStringLiteral("the document is not an object"));
            Json::ObjectReader reader(value.toObject());
            WindowState state;
            // Compared only while the reader has no error, so a missing or mistyped schemaVersion
            // keeps the reader's own failure instead of being reported as an unknown version.
            if (reader.int64(QStringLiteral("schemaVersion")) != schemaVersion && reader.ok())
                reader.fail(QStringLiteral("schemaVersion"), QStringLiteral("unknown version"));
            state.maximized = reader.boolean(QStringLiteral("maximized"));
            state.section = reader.string(QStringLiteral("section"));
            // Once "width" is present, x, y and height must be readable too; any failed read fails
            // the whole document at the final check.
            if (reader.has(QStringLiteral("width"))) {
                // Window frames are small numbers; anything beyond 16 bits is not one.
                const auto coordinate = [&reader](const QString& key) {
                    const qint64 read = reader.int64(key);
                    // For example, 40000 fails as out of range, while -32768 and 32767 pass; the
                    // cast below then only sees values that fit.
                    if (reader.ok() && (read < -32768 || read > 32767))
                        reader.fail(key, QStringLiteral("out of range"));
                    return static_cast<int>(read);
                };
                const QRect geometry(coordinate(QStringLiteral("x")), coordinate(QStringLiteral("y")),
                                     coordinate(QStringLiteral("width")), coordinate(QStringLiteral("height")));
                // A frame with zero or negative width or height is dropped without failing, so the
                // state is returned with no geometry.
                if (reader.ok() && geometry.isValid())
                    state.geometry = geometry;
            }
            if (!reader.ok())
                return std::unexpected(reader.error());
            return state;
        },
        largestFile,
    };
}

QString WindowStateStore::defaultDirectory()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // XDG_STATE_HOME counts only when it is absolute; a relative value is ignored.
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir(state).filePath(Brand::appName);
}

// WindowState{} is what the store serves when the file is absent or unreadable.
WindowStateStore::WindowStateStore(JsonFileStoreOptions options)
    : m_store(QString::fromLatin1(fileName), WindowState{}, WindowState::coding(), std::move(options))
{
}

WindowState WindowStateStore::load()
{
    return m_store.load();
}

Result<void> WindowStateStore::save(const WindowState& state)
{
    return m_store.save(state);
}
