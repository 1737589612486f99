#include "Shared/Formatting/Sentences.h"

namespace Sentences {

namespace {

bool endsSentence(const QString& text)
{
    static const QString closing = QStringLiteral(")]\"'\u2019\u201d");
    static const QString stops = QStringLiteral(".!?\u2026");
    qsizetype last = text.size() - 1;
    while (last >= 0 && closing.contains(text.at(last)))
        --last;
    return last >= 0 && stops.contains(text.at(last));
}

} // namespace

QString ended(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || endsSentence(trimmed))
        return trimmed;
    return trimmed + QLatin1Char('.');
}

QString joined(const QStringList& pieces)
{
    QStringList sentences;
    for (const QString& piece : pieces) {
        if (QString sentence = ended(piece); !sentence.isEmpty())
            sentences.append(std::move(sentence));
    }
    return sentences.join(QLatin1Char(' '));
}

} // namespace Sentences
