#include "ApplicationModel/Areas/UnreadableFilesNotice.h"

#include "Branding/Brand.h"

#include <QPointer>

UnreadableFilesNotice::UnreadableFilesNotice(std::shared_ptr<UnreadableStoreFiles> files, QObject* parent)
    : QObject(parent), m_files(std::move(files))
{
    QPointer<UnreadableFilesNotice> self(this);
    m_files->setChangeHandler([self] {
        QMetaObject::invokeMethod(
            self, [self] {
                if (self)
                    self->reread();
            },
            Qt::QueuedConnection);
    });
    reread();
}

UnreadableFilesNotice::~UnreadableFilesNotice()
{
    m_files->setChangeHandler({});
}

QString UnreadableFilesNotice::message(const UnreadableStoreFiles::File& file)
{
    QString text = QStringLiteral("Could not read \u201c%1\u201d").arg(file.path);
    if (!file.problem.isEmpty())
        text += QStringLiteral(": ") + file.problem;
    text += QStringLiteral(". %1 started without what it holds").arg(Brand::appName);
    if (file.setAsidePath)
        return text + QStringLiteral(" and set it aside as \u201c%1\u201d.").arg(*file.setAsidePath);
    return text + QStringLiteral("; it is set aside beside itself, never overwritten, before anything is saved there.");
}

void UnreadableFilesNotice::reread()
{
    QStringList messages;
    for (const UnreadableStoreFiles::File& file : m_files->files())
        messages.append(message(file));
    if (messages == m_messages)
        return;
    m_messages = messages;
    emit messagesChanged();
}
