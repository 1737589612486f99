#pragma once

#include "Support/TemporaryFolder.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

// A stand-in for OpenSSH's ssh, for remotes at ssh:// addresses: a script named "ssh" (so that git
// and the program take it for ssh), to be set as core.sshCommand or GIT_SSH_COMMAND; or a wrapper
// of the user's around it, named otherwise. Each call
// appends a line to "ssh.calls": the time it started (milliseconds since the epoch), then its
// arguments; and writes its process id to "ssh.pid". Then it either waits as ssh does for a host
// whose packets are dropped, until "-o ConnectTimeout=<n>" runs out (or `waitWithoutLimit`
// seconds without one), and says that the connection timed out; or says `said` at once. Both
// end with 255, as ssh does when it cannot connect.
class StandInSsh {
public:
    // `honoursLimit` false: waits `waitWithoutLimit` whatever it is given, as a command the limit
    // cannot reach would (for a test that ends the wait itself).
    static StandInSsh silentHost(int waitWithoutLimit = 20, bool honoursLimit = true)
    {
        const QByteArray readsLimit = "previous=\n"
                                      "for argument in \"$@\"; do\n"
                                      "  case \"$previous $argument\" in\n"
                                      "    '-o ConnectTimeout='*) limit=${argument#ConnectTimeout=} ;;\n"
                                      "  esac\n"
                                      "  previous=$argument\n"
                                      "done\n";
        return StandInSsh("limit=" + QByteArray::number(waitWithoutLimit) + "\n" + (honoursLimit ? readsLimit : QByteArray())
                          + "sleep \"$limit\"\n"
                            "echo \"ssh: connect to host host port 22: Connection timed out\" >&2\n");
    }

    static StandInSsh saying(const QByteArray& said)
    {
        return StandInSsh("cat >&2 <<'SAID'\n" + said + "\nSAID\n");
    }

    // A host that answers: git's side of the transfer runs here on the bare repository beneath
    // `root` that the address names, whatever the host ("git@github.com:team/app.git" and
    // "ssh://git@github.com/team/app.git" are <root>/team/app.git), as git's server would.
    static StandInSsh servingRepositoriesIn(const QString& root)
    {
        return StandInSsh(readsGitsCommand() + "exec git \"${program#git-}\" '" + root.toUtf8() + "'/\"$path\"\n");
    }

    // A host like `servingRepositoriesIn(root)` whose connection drops in the middle of a push: it
    // tells git the refs, takes all git sends (the update and its data), then closes the connection
    // before the remote could answer, as ssh says of a host that went away.
    static StandInSsh droppingPushesIn(const QString& root)
    {
        return StandInSsh(readsGitsCommand()
                          + "[ \"$program\" = git-receive-pack ] || exec git \"${program#git-}\" '"
                          + root.toUtf8()
                          + "'/\"$path\"\n"
                            "git receive-pack --advertise-refs '"
                          + root.toUtf8()
                          + "'/\"$path\"\n"
                            "cat >/dev/null\n"
                            "echo \"Connection to host closed by remote host.\" >&2\n");
    }

    // A wrapper script of the user's (GIT_SSH, core.sshCommand) named "git-ssh-work": not ssh by its
    // name, so no ConnectTimeout can be handed to it. It answers git's "-G" probe at once, as a
    // wrapper around ssh does; then serves each host of `answering` from this computer (git's
    // command for the remote run here, so the address's path is a local one), and waits `wait`
    // seconds on any other host, as for one whose packets are dropped, before it says that the
    // connection timed out.
    // An answering host answers only once `answersOnceAsked` calls in all (the "-G" probe aside)
    // have started, waiting at most 10 seconds for them: a test of questions asked side by side
    // then holds whichever of them the machine happens to start first.
    static StandInSsh wrapper(const QStringList& answering = {}, int wait = 40, int answersOnceAsked = 1)
    {
        return StandInSsh("[ \"$1\" = -G ] && exit 0\n"
                          "for argument in \"$@\"; do host=$command; command=$argument; done\n"
                          "case ' "
                              + answering.join(' ').toUtf8()
                              + " ' in *\" $host \"*)\n"
                                "  waited=0\n"
                                "  while [ \"$(grep -cv '^[0-9]* -G ' \"$0.calls\")\" -lt "
                              + QByteArray::number(answersOnceAsked)
                              + " ] && [ $waited -lt 200 ]; do sleep 0.05; waited=$((waited + 1)); done\n"
                                "  exec sh -c \"$command\" ;;\n"
                                "esac\n"
                                "sleep "
                              + QByteArray::number(wait)
                              + "\n"
                                "echo \"ssh: connect to host $host port 22: Connection timed out\" >&2\n",
                          "bin/git-ssh-work");
    }

    QString path() const { return m_path; }

    struct Call {
        QDateTime started;
        QString arguments;
    };
    QList<Call> calls() const
    {
        QFile file(m_path + ".calls");
        QList<Call> calls;
        if (!file.open(QIODevice::ReadOnly))
            return calls;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const qsizetype space = line.indexOf(' ');
            if (space > 0)
                calls.append({QDateTime::fromMSecsSinceEpoch(line.left(space).toLongLong()), QString::fromUtf8(line.mid(space + 1))});
        }
        return calls;
    }

    // The process id of the last call.
    qint64 lastProcess() const
    {
        QFile file(m_path + ".pid");
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
    }

private:
    // Reads the command git asks the host to run, its last argument (git-upload-pack
    // 'team/app.git'), into `program` and the repository's `path` without quotes or leading slash.
    static QByteArray readsGitsCommand()
    {
        return "for command; do :; done\n"
               "program=${command%% *}\n"
               "path=${command#* }\n"
               "path=${path#\\'}\n"
               "path=${path%\\'}\n"
               "path=${path#/}\n";
    }

    explicit StandInSsh(const QByteArray& behaviour, const QString& name = QStringLiteral("bin/ssh"))
        : m_path(m_folder.write(name, "#!/bin/sh\n"
                                           "echo $$ > \"$0.pid\"\n"
                                           "printf '%s %s\\n' \"$(($(date +%s%N) / 1000000))\" \"$*\" >> \"$0.calls\"\n"
                                           + behaviour + "exit 255\n"))
    {
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    TemporaryFolder m_folder;
    QString m_path;
};
