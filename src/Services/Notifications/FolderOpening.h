#pragma once

#include <QString>

#include <functional>
#include <optional>

// Opens a folder with the desktop's default handler.
class FolderOpening {
public:
    // Absent when the folder opened; else what was tried and how it failed, as a sentence.
    using Done = std::function<void(const std::optional<QString>& failure)>;

    virtual ~FolderOpening() = default;
    // Does not block: `done` is called once, on the calling thread, when the outcome is known.
    virtual void openFolder(const QString& path, Done done) = 0;
};
