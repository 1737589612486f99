#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

// Starts a program the user asked for (a terminal, the desktop's folder opener) and watches it for
// a short while: one that cannot start, or ends with an error status soon after starting, has
// failed, and the failure says so with the last line it wrote to its error output. One that runs
// on is left alone and outlives this program; nothing it writes later reaches this program.
namespace WatchedProgram {

// Absent when the program started and did not fail early; else a sentence naming the program.
using Done = std::function<void(const std::optional<QString>& failure)>;

inline constexpr std::chrono::milliseconds defaultWatch{10'000};

// `done` runs once on the calling thread, unless `context` is gone by then.
void start(const QString& program, const QStringList& arguments, const QString& workingFolder, QObject* context, Done done,
           std::chrono::milliseconds watch = defaultWatch);

} // namespace WatchedProgram
