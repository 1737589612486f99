#include "App/WatchedProgram.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTemporaryFile>
#include <QTimer>

#include <memory>

#include <unistd.h>

namespace {

// The last line the program wrote to its error output, read from the file it went to.
QString lastErrorLine(const QString& file)
{
    QFile output(file);
    if (!output.open(QIODevice::ReadOnly))
        return {};
    const qint64 tail = 4096;
    if (output.size() > tail)
        output.seek(output.size() - tail);
    const QStringList lines = QString::fromUtf8(output.readAll()).split(u'\n', Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last().trimmed();
}

} // namespace

namespace WatchedProgram {

void start(const QString& program, const QStringList& arguments, const QString& workingFolder, QObject* context, Done done,
           std::chrono::milliseconds watch)
{
    // The error output goes to a file, not a pipe: a program still running when this one ends
    // must not be cut off from it.
    QTemporaryFile errors(QDir(QDir::tempPath()).filePath(QStringLiteral("tallowmere-launch-XXXXXX.log")));
    errors.setAutoRemove(false);
    const QString errorFile = errors.open() ? errors.fileName() : QString();
    errors.close();

    // Unowned on purpose: a process object deleted while its program runs would end the program.
    // It deletes itself once the program ends.
    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments(arguments);
    if (!workingFolder.isEmpty())
        process->setWorkingDirectory(workingFolder);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(errorFile.isEmpty() ? QProcess::nullDevice() : errorFile);
    // A session of its own: a hang-up or an interrupt meant for this program never reaches it.
    process->setChildProcessModifier([] { (void)::setsid(); });

    struct Watch {
        Done done;
        bool answered = false;
        void answer(const std::optional<QString>& failure)
        {
            if (answered)
                return;
            answered = true;
            if (done)
                done(failure);
        }
    };
    auto state = std::make_shared<Watch>(Watch{std::move(done)});
    const QPointer<QObject> receiver(context);
    const auto answer = [state, receiver](const std::optional<QString>& failure) {
        if (receiver)
            state->answer(failure);
        else
            state->answered = true;
    };
    const QString name = QStringLiteral("\u201c%1\u201d").arg(program);

    QObject::connect(process, &QProcess::errorOccurred, process, [process, answer, name, errorFile](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        answer(QStringLiteral("%1 could not be started.").arg(name));
        if (!errorFile.isEmpty())
            QFile::remove(errorFile);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::finished, process, [process, answer, name, errorFile](int exitCode, QProcess::ExitStatus status) {
        const QString said = errorFile.isEmpty() ? QString() : lastErrorLine(errorFile);
        if (!errorFile.isEmpty())
            QFile::remove(errorFile);
        process->deleteLater();
        if (status == QProcess::NormalExit && exitCode == 0) {
            answer(std::nullopt);
            return;
        }
        QString failure = status == QProcess::CrashExit ? QStringLiteral("%1 stopped unexpectedly").arg(name)
                                                        : QStringLiteral("%1 ended with status %2").arg(name).arg(exitCode);
        if (!said.isEmpty())
            failure += QStringLiteral(": ") + said;
        answer(failure + (failure.endsWith(u'.') ? QString() : QStringLiteral(".")));
    });
    // Running on after the watch: it started well.
    QTimer::singleShot(watch, process, [answer] { answer(std::nullopt); });
    process->start();
}

} // namespace WatchedProgram
