// Git: what a remote answered when git could not use it, told from git's own words.
#pragma once

#include "Services/Process/CommandResult.h"
#include "Shared/Errors/Failure.h"

#include <QByteArray>
#include <QString>

#include <expected>
#include <optional>

// Why git could not use a remote, told from its error output (or the program's own time-out): a
// remote that refused the sign-in is not one that could not be reached, and each wants something
// else of the user. Keeps git's own words to show with the explanation.
struct RemoteFailure {
    enum class Kind {
        // The saved password or token was refused ("Authentication failed").
        signInRefused,
        // The remote asks for a sign-in and none was given ("could not read Username").
        signInNeeded,
        // The ssh server refused every key ("Permission denied (publickey)").
        keyRefused,
        // The remote's host name does not resolve.
        hostNotFound,
        // Git said that the host did not answer within the time allowed.
        noAnswer,
        // The program's own time limit ended git before it finished: git said nothing of why it
        // waited (a slow host, a credential helper waiting for the user).
        unfinished,
        // The host refused the connection or no route leads to it.
        unreachable,
        // The host answered, but there is no repository at that address (or none this user may read).
        noRepository,
        // The web server (or a proxy in front of it) answered with an HTTP error status of its own
        // ("RPC failed; HTTP 413", "The requested URL returned error: 502"): `httpStatus`.
        serverAnswered,
        // The connection ended before git was done with it: the server or something on the way
        // closed it ("the remote end hung up unexpectedly", "Empty reply from server").
        connectionLost,
        // The remote answered with no branches at all.
        noBranches,
        // Anything else: git's words say what.
        other,
    };

    Kind kind = Kind::other;
    // Git's own words, trimmed to the lines that say what happened, credentials masked; empty
    // when git said nothing (the program's own time-out ended it).
    QString gitSaid;
    // For `unfinished`: the program's limit, in whole seconds.
    int limitSeconds = 0;
    // For `unfinished`: git asks a credential helper for a sign-in at that address, which may
    // have been waiting for the user (a keyring to unlock, a PIN).
    bool signInMayWait = false;
    // For `serverAnswered`: the status the server answered with.
    int httpStatus = 0;

    // Of the outcome of a command that asked a remote: nothing when it exited 0. `noBranchesExit`:
    // the command ran with "--exit-code", whose exit code 2 says that no ref matched.
    static std::optional<RemoteFailure> of(const Result<CommandResult>& outcome, bool noBranchesExit = false);
    // The kind that git's error output tells.
    static Kind classified(const QString& errorOutput);
    // The HTTP error status git's error output says the server answered with, where it says one.
    static std::optional<int> httpStatusOf(const QString& errorOutput);

    // Whether asking cost the whole wait: git said the host did not answer, or the program's own
    // limit ended it. Such a remote is not asked again at once.
    bool isSilence() const { return kind == Kind::noAnswer || kind == Kind::unfinished; }

    // What happened, as a clause naming the remote ("the remote origin refused the sign-in"),
    // without a full stop, for a sentence of the caller's.
    QString clause(const QString& remote) const;
    // What the user can do about it; empty where git's words are all there is to go by.
    QString advice() const;
    // "Git said: …", or empty.
    QString gitsWords() const;
    // The clause as a sentence, then the advice and git's words.
    QString described(const QString& remote) const;

    bool operator==(const RemoteFailure&) const = default;
};

// What a remote answered: its output, or why git could not use it.
using RemoteAnswer = std::expected<QByteArray, RemoteFailure>;
