/*
 * Turns the model's values into QML texts. Byte counts and dates go to the shared formatters;
 * dates pass first through dateOf, so null, undefined or unconvertible values count as no date.
 * Enumeration titles and symbols parse the raw string with fromRaw and describe its case, giving
 * empty text when no case matches. localPath and savedFilePath recover file paths from dialog
 * URLs, the second building on the first.
 */
#include "App/Format.h"

#include "Branding/Brand.h"
#include "Models/CleanupOutcome.h"
#include "Models/CleanupStage.h"
#include "Models/IgnoredEntryClass.h"
#include "Models/PullRequestState.h"
#include "Models/SafetyDisposition.h"
#include "Models/StorageLevel.h"
#include "Models/ThresholdMode.h"
#include "Models/WorktreeSafety.h"
#include "Models/WorktreeSource.h"
#include "Shared/Formatting/ByteFormatting.h"
#include "Shared/Formatting/DateFormatting.h"

#include <QDateTime>
#include <QDir>

namespace {

std::optional<QDateTime> dateOf(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    const QDateTime date = value.toDateTime();
    return date.isValid() ? std::optional(date) : std::nullopt;
}

// `describe` applied to the case of `raw`; empty for an unknown raw value.
template <class Enum, class Describe> auto describeRaw(const QString& raw, Describe describe) -> decltype(describe(Enum{}))
{
    // For example, a raw string that no case matches gives no value, so the default-constructed
    // result (an empty QString) comes back.
    const auto value = fromRaw<Enum>(raw);
    return value ? describe(*value) : decltype(describe(Enum{})){};
}

} // namespace

QString Format::bytes(qint64 count) const { return ByteFormatting::string(count); }
QString Format::estimatedBytes(qint64 count) const { return ByteFormatting::estimatedString(count); }
QString Format::signedBytes(qint64 delta) const { return ByteFormatting::signedString(delta); }
QString Format::percent(double fraction) const { return ByteFormatting::percentString(fraction); }
QString Format::absoluteDate(const QVariant& date) const { return DateFormatting::absolute(dateOf(date)); }
QString Format::productName() const { return Brand::appName; }

QString Format::relativeDate(const QVariant& date, const QVariant& now) const
{
    const std::optional<QDateTime> from = dateOf(now);
    // A missing or invalid `now` falls back to the current UTC time.
    return DateFormatting::relative(dateOf(date), from.value_or(QDateTime::currentDateTimeUtc()));
}

QString Format::localPath(const QUrl& url) const
{
    if (url.isLocalFile())
        return url.toLocalFile();
    // Qt 6.4's own save dialog turns a typed name into a URL without a scheme, parsed from
    // "<folder>/<name>": a "#" or "?" in the name split it into a fragment or a query, which are
    // put back. The one loss is a name that holds a valid escape such as "%41": it reads back as "A".
    if (!url.scheme().isEmpty() || !url.host().isEmpty() || !url.path().startsWith(QLatin1Char('/')))
        return {};
    // For example, a typed name "a#b" under "/home/u" parses as path "/home/u/a" with fragment
    // "b", and is rebuilt here as "/home/u/a#b"; the query goes back before the fragment, as they
    // stood.
    QString path = url.path(QUrl::FullyDecoded);
    if (url.hasQuery())
        path += QLatin1Char('?') + url.query(QUrl::FullyDecoded);
    if (url.hasFragment())
        path += QLatin1Char('#') + url.fragment(QUrl::FullyDecoded);
    return path;
}

QString Format::savedFilePath(const QUrl& chosen, const QUrl& folderShown) const
{
    const QString path = localPath(chosen);
    // A picked file comes as a file URL and is taken as is; a URL that localPath cannot read stays
    // empty.
    if (path.isEmpty() || chosen.isLocalFile())
        return path;
    QString folder = localPath(folderShown);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // A folder of "/" (which is also what an unreadable folder URL becomes) leaves nothing to
    // strip, so the path stands.
    if (folder.size() < 2 || !path.startsWith(folder))
        return path;
    // For example, folder "/home/u/Docs/" and answer "/home/u/Docs//tmp/x.json" give typed
    // "/tmp/x.json", which is returned; a typed "~/x.json" becomes the home folder plus "/x.json".
    const QString typed = path.mid(folder.size());
    if (typed.startsWith(QLatin1Char('/')))
        return typed;
    if (typed.startsWith(QStringLiteral("~/")))
        return QDir::homePath() + typed.mid(1);
    // A typed relative name is already right as folder plus name.
    return path;
}

QUrl Format::homeFileUrl(const QString& fileName) const
{
    return QUrl::fromLocalFile(QDir::homePath() + QLatin1Char('/') + fileName);
}

QString Format::storageLevelTitle(const QString& raw) const
{
    return describeRaw<StorageLevel>(raw, [](StorageLevel level) { return title(level); });
}

QString Format::storageLevelSymbol(const QString& raw) const
{
    return describeRaw<StorageLevel>(raw, [](StorageLevel level) { return symbolName(level); });
}

QString Format::dispositionTitle(const QString& raw) const
{
    return describeRaw<SafetyDisposition>(raw, [](SafetyDisposition disposition) { return title(disposition); });
}

QString Format::dispositionSymbol(const QString& raw) const
{
    return describeRaw<SafetyDisposition>(raw, [](SafetyDisposition disposition) { return symbolName(disposition); });
}

QString Format::safetyDisposition(const QString& safetyRaw) const
{
    return describeRaw<WorktreeSafety>(safetyRaw, [](WorktreeSafety safety) { return toRaw(disposition(safety)); });
}

QString Format::safetyExplanation(const QString& safetyRaw) const
{
    return describeRaw<WorktreeSafety>(safetyRaw, [](WorktreeSafety safety) { return explanation(safety); });
}

QString Format::cleanupStageTitle(const QString& raw) const
{
    return describeRaw<CleanupStage>(raw, [](CleanupStage stage) { return title(stage); });
}

QString Format::cleanupOutcomeTitle(const QString& raw) const
{
    return describeRaw<CleanupOutcome>(raw, [](CleanupOutcome outcome) { return title(outcome); });
}

QString Format::worktreeSourceTitle(const QString& raw) const
{
    return describeRaw<WorktreeSource>(raw, [](WorktreeSource source) { return title(source); });
}

QString Format::thresholdModeTitle(const QString& raw) const
{
    return describeRaw<ThresholdMode>(raw, [](ThresholdMode mode) { return title(mode); });
}

QString Format::ignoredEntryClassTitle(const QString& raw) const
{
    return describeRaw<IgnoredEntryClass>(raw, [](IgnoredEntryClass entryClass) { return title(entryClass); });
}

QString Format::pullRequestStateTitle(const QString& raw) const
{
    return describeRaw<PullRequestState>(raw, [](PullRequestState state) { return title(state); });
}
