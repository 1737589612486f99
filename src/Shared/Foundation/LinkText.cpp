#include "Shared/Foundation/LinkText.h"

#include <climits>
#include <unistd.h>

std::optional<QByteArray> LinkText::of(const QByteArray& path)
{
    QByteArray text(PATH_MAX + 1, Qt::Uninitialized);
    const ssize_t length = ::readlink(path.constData(), text.data(), size_t(text.size()));
    if (length < 0 || length >= text.size())
        return std::nullopt;
    text.truncate(length);
    return text;
}
