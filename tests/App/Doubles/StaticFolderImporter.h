#pragma once

#include "App/FolderImporter.h"

#include <QStringList>

#include <optional>

// A folder importer that shows nothing and answers each request with a preset choice: the folders
// given to `chooseNext` (in that order, possibly none), or a dismissal (the start, and after
// `dismissNext` or `reset`). QML reads how often it was opened.
class StaticFolderImporter final : public FolderImporter {
    Q_OBJECT
    Q_PROPERTY(int openCount READ openCount NOTIFY openCountChanged)

public:
    using FolderImporter::FolderImporter;

    int openCount() const { return m_openCount; }
    Q_INVOKABLE void chooseNext(const QStringList& paths) { m_next = paths; }
    Q_INVOKABLE void dismissNext() { m_next.reset(); }
    Q_INVOKABLE void reset();

signals:
    void openCountChanged();

protected:
    void present(int request) override;

private:
    std::optional<QStringList> m_next;
    int m_openCount = 0;
};
