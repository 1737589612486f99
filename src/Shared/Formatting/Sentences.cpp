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

// Whether the text ends with a git command to type ("…, run: git -C …"): a full stop after it would
// be typed with it.
bool endsWithCommand(const QString& text)
{
    static const QString lead = QStringLiteral("run: git ");
    const qsizetype at = text.lastIndexOf(lead);
    if (at < 0)
        return false;
    // A line feed inside single quotes belongs to an argument (a path may hold one); one outside
    // them ends the command.
    bool quoted = false;
    for (qsizetype index = at; index < text.size(); ++index) {
        if (text.at(index) == QLatin1Char('\''))
            quoted = !quoted;
        else if (text.at(index) == QLatin1Char('\n') && !quoted)
            return false;
    }
    return true;
}

} // namespace

QString ended(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || endsSentence(trimmed) || endsWithCommand(trimmed))
        return trimmed;
    return trimmed + QLatin1Char('.');
}

QString joined(const QStringList& pieces)
{
    QString text;
    for (const QString& piece : pieces) {
        const QString sentence = ended(piece);
        if (sentence.isEmpty())
            continue;
        // After a command, the next sentence starts on a line of its own, so the command stands alone.
        if (!text.isEmpty())
            text += endsWithCommand(text) ? QLatin1Char('\n') : QLatin1Char(' ');
        text += sentence;
    }
    return text;
}

} // namespace Sentences
