#pragma once

#include "Persistence/UnreadableStoreFiles.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>

// What the window says about the files this run's stores and settings could not read: one
// sentence per file, naming it, why, and where it was set aside. A store that could not read its
// file starts empty, so the window must say why the folders, the history or the vault look empty.
// Lives on the GUI thread; the stores report from any thread.
class UnreadableFilesNotice final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application model owns the notice of unreadable files.")
    Q_PROPERTY(QStringList messages READ messages NOTIFY messagesChanged)

public:
    explicit UnreadableFilesNotice(std::shared_ptr<UnreadableStoreFiles> files, QObject* parent = nullptr);
    ~UnreadableFilesNotice() override;

    const QStringList& messages() const { return m_messages; }

    static QString message(const UnreadableStoreFiles::File& file);

signals:
    void messagesChanged();

private:
    void reread();

    std::shared_ptr<UnreadableStoreFiles> m_files;
    QStringList m_messages;
};
