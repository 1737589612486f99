// Cleanup run: spots git's missing-identity notice and says how to set a name and email.
#include "Services/Cleanup/Run/CommitIdentity.h"

#include "Shared/Formatting/Sentences.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace CommitIdentity {

// Recognises git's missing-identity notice in a failed commit's error output and turns it into
// advice for the user. It returns nullopt unless the output, lowered, contains one of git's known
// phrases. Otherwise it builds sentences saying no commit was made and giving the two commands
// that set a name and email. It adds git's last "fatal:" line when there is one, and joins the
// sentences with Sentences::joined.
std::optional<QString> missingIdentityText(const QString& errorOutput)
{
    // Git's own words, from its "who you are" notice and the fatal line under it.
    static const std::array<QLatin1String, 6> signs{
        QLatin1String("please tell me who you are"),     QLatin1String("author identity unknown"),
        QLatin1String("committer identity unknown"),     QLatin1String("unable to auto-detect email address"),
        QLatin1String("empty ident name"),               QLatin1String("and auto-detection is disabled"),
    };
    // Lowering the output lets the lowercase signs match whatever case git prints them in.
    const QString lowered = errorOutput.toLower();
    if (std::ranges::none_of(signs, [&lowered](QLatin1String sign) { return lowered.contains(sign); }))
        return std::nullopt;

    const QStringList lines = errorOutput.trimmed().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Searching from the end picks the last fatal line; the match is case-sensitive on the
    // original text.
    const auto fatal = std::find_if(lines.crbegin(), lines.crend(),
                                    [](const QString& line) { return line.startsWith(QLatin1String("fatal:")); });
    QStringList sentences{
        QStringLiteral("Git has no name and email configured to record as the author of the preservation commit, so no "
                       "commit was made"),
        QStringLiteral("Set them with: ") + setNameCommand + QStringLiteral(" and ") + setEmailCommand
            + QStringLiteral(", using your own name and email, then clean again"),
    };
    // Without a fatal line the advice stays at its two sentences; trimmed() also strips a trailing
    // carriage return.
    if (fatal != lines.crend())
        sentences.append(QStringLiteral("Git said: ") + fatal->trimmed());
    return Sentences::joined(sentences);
}

} // namespace CommitIdentity
