#pragma once

#include <QString>

// Remote URLs may carry a user name and a token ("https://user:token@host/org/repo").
// Texts that reach an error, a log line or a stored file go through here first.
namespace CredentialMasking {

// Replaces the user-info part of every URL with a scheme in `text` by "***", so
// "fatal: could not read from 'https://user:token@host/repo'" keeps the host and path but
// loses the credentials. The user-info is taken to run up to the last "@" before the next
// white space, double quote, "<", ">" or "`", so a token holding an unescaped "/", "'" or any
// other character a URL's user info may hold is still masked.
QString masked(const QString& text);

} // namespace CredentialMasking
