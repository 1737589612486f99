#pragma once

#include <QString>
#include <QStringList>

// Joins texts that are read as sentences one after another (an error's description, what became of
// the worktree, where the work is), whatever their source: git's messages end without a full stop,
// often with a line break.
namespace Sentences {

// Each piece trimmed and, unless it already ends a sentence ("." "!" "?" "…", also before a
// closing quote or bracket), given a full stop; empty pieces left out; one space between pieces.
// A piece that ends with a git command to type ("…, run: git …") gets no full stop, which would be
// typed with the command, and the piece after it starts on a new line.
QString joined(const QStringList& pieces);

// `text` as one whole sentence: trimmed and ended as `joined` ends each piece; empty stays empty.
QString ended(const QString& text);

} // namespace Sentences
