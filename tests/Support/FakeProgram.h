#pragma once

#include "Support/TemporaryFolder.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// A stand-in for a program the shell starts (a folder opener, a terminal): writes its arguments,
// one a line, to "<program>.args" and its working folder to "<program>.folder", says `said` on its
// error output and ends with `status`.
inline QString writeFakeProgram(const TemporaryFolder& folder, const QString& name, int status, const QByteArray& said = {})
{
    const QString script = folder.write(name, "#!/bin/sh\n"
                                              "pwd > \"$0.folder\"\n"
                                              "printf '%s\\n' \"$@\" > \"$0.args\"\n"
                                              "cat >&2 <<'SAID'\n" + said + "\nSAID\n"
                                              "exit " + QByteArray::number(status) + "\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return script;
}
