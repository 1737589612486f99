/*
 * Extracts the host from remote URLs, and for two-part paths the owner and name, by trying the
 * absolute-URL form first and then the two scp-like forms. Hosts are cut from the raw text rather
 * than taken from QUrl, so their letter case survives.
 */
#include "Models/GitRemoteURL.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

// The host of an absolute URL with a scheme and an authority, with its letter case kept
// (QUrl would lower-case it). Absent when the text is not such a URL or its host is empty.
std::optional<QString> hostOfAbsoluteURL(const QString& text)
{
    // Capture 1 is everything between "://" and the first '/', '?' or '#': user info, host and
    // port together.
    static const QRegularExpression schemeAndAuthority(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]*://([^/?#]*)"));
    const auto match = schemeAndAuthority.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // QUrl in strict mode only vets the text; one it rejects, or parses with an empty host, falls
    // through to the scp-like forms in host().
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;

    QString authority = match.captured(1);
    // The last '@' ends the user info, so an '@' earlier in it does not split the host.
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    if (at >= 0)
        authority = authority.mid(at + 1);
    // A bracketed IPv6 host yields the text inside the brackets, for example "[::1]:22" gives
    // "::1"; a missing ']' or empty brackets give no host.
    if (authority.startsWith(QLatin1Char('['))) {
        const qsizetype close = authority.indexOf(QLatin1Char(']'));
        return close > 1 ? std::optional(authority.mid(1, close - 1)) : std::nullopt;
    }
    // Otherwise the first colon starts the port: "host:22" gives "host".
    const qsizetype colon = authority.indexOf(QLatin1Char(':'));
    const QString host = colon >= 0 ? authority.left(colon) : authority;
    return host.isEmpty() ? std::nullopt : std::optional(host);
}

} // namespace

std::optional<QString> GitRemoteURL::host(const QString& url)
{
    const QString text = url.trimmed();
    if (text.isEmpty())
        return std::nullopt;

    if (auto host = hostOfAbsoluteURL(text))
        return host;

    // scp-like with a user: user@host:path
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    // "git@host:org/repo" leaves remainder "host:org/repo" and so host "host"; an '@' with no
    // colon after it falls through to the next form.
    if (at >= 0) {
        const QString remainder = text.mid(at + 1);
        const qsizetype colon = remainder.indexOf(QLatin1Char(':'));
        if (!remainder.isEmpty() && colon >= 0) {
            const QString host = remainder.left(colon);
            return host.isEmpty() ? std::nullopt : std::optional(host);
        }
    }

    // scp-like without a user: host:path
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    // A leading '/' marks a local absolute path, and a '/' before the colon means the colon lies
    // inside a path, as in "./a:b"; both give no host.
    if (colon >= 0 && !text.startsWith(QLatin1Char('/'))) {
        const QString host = text.left(colon);
        if (host.isEmpty() || host.contains(QLatin1Char('/')))
            return std::nullopt;
        return host;
    }
    return std::nullopt;
}

std::optional<QString> GitRemoteURL::ownerAndName(const QString& url)
{
    const QString text = url.trimmed();
    // Paths are read only from texts that host() accepts, so local paths and texts without a host
    // are absent here too.
    if (!host(text))
        return std::nullopt;
    QString path;
    if (hostOfAbsoluteURL(text)) {
        path = QUrl(text, QUrl::StrictMode).path();
    } else {
        // scp-like: the path follows the colon after the host.
        const qsizetype at = text.indexOf(QLatin1Char('@'));
        // The colon searched for is the first one after any '@', the same place host() splits the
        // host from the path: "git@host:org/repo.git" gives path "org/repo.git".
        const qsizetype colon = text.indexOf(QLatin1Char(':'), at >= 0 ? at : 0);
        path = text.mid(colon + 1);
    }
    // Exactly two non-empty segments are needed, so doubled or trailing slashes are ignored but
    // "group/sub/repo" is absent; "org/repo.git" becomes "org/repo", and each part must then hold
    // only letters, digits, '_', '.' or '-'.
    QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() != 2)
        return std::nullopt;
    if (parts[1].endsWith(QStringLiteral(".git")))
        parts[1].chop(4);
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_.\\-]+$"));
    for (const QString& part : parts) {
        if (!plainName.match(part).hasMatch())
            return std::nullopt;
    }
    return parts.join(QLatin1Char('/'));
}
