/*
 * Builds the reason sentence and the expiry date for a file copied into the Recovery Vault, and
 * converts the vault's index record to and from JSON. reasonFor picks one base sentence and may
 * append a second about a symbolic link. expiry turns a retention in days into a UTC end date, or
 * into none. The JSON reader passes the reader's error text back to its caller.
 */
#include "Models/RecoveryVaultEntry.h"

#include "Shared/Foundation/Json.h"

QString RecoveryVaultEntry::reasonFor(std::optional<IgnoredEntryClass> ignoredClass, bool untracked,
                                      const std::optional<QString>& linkTarget, const std::optional<QString>& linkedFrom,
                                      bool keepsWhatItLeadsTo)
{
    // The first matching case wins. A sensitive entry reached through a link takes the link
    // sentence, whether it is ignored or untracked. For example, an untracked file reached by
    // id_rsa reads: "Untracked file that the link id_rsa leads to; kept with the link, never
    // committed or pushed to a remote." Anything not sensitive, including an absent class, gets
    // the review sentence.
    QString reason;
    if (ignoredClass == IgnoredEntryClass::sensitive && linkedFrom)
        reason = (untracked ? QStringLiteral("Untracked") : QStringLiteral("Ignored")) + QStringLiteral(" file that the link ") + *linkedFrom
               + QStringLiteral(" leads to; kept with the link, never ") + (untracked ? QStringLiteral("committed or pushed") : QStringLiteral("pushed"))
               + QStringLiteral(" to a remote.");
    else if (ignoredClass == IgnoredEntryClass::sensitive && untracked)
        reason = QStringLiteral("Untracked file that looks sensitive; never committed or pushed to a remote.");
    else if (ignoredClass == IgnoredEntryClass::sensitive)
        reason = QStringLiteral("Ignored file that looks sensitive; never pushed to a remote.");
    else
        reason = QStringLiteral("Local-only file selected during review.");
    // keepsWhatItLeadsTo matters only when there is a link target; without linkTarget no second
    // sentence is added.
    if (linkTarget && keepsWhatItLeadsTo)
        reason += QStringLiteral(" The vault keeps the link to ") + *linkTarget + QStringLiteral(", and what it leads to as entries of their own.");
    else if (linkTarget)
        reason += QStringLiteral(" The vault keeps the link to ") + *linkTarget + QStringLiteral(", not what it points to.");
    return reason;
}

std::optional<QDateTime> RecoveryVaultEntry::expiry(const QDateTime& archivedAt, qint64 retentionDays)
{
    // A retention of zero or a negative number of days means the copy never expires.
    if (retentionDays < 1)
        return std::nullopt;
    // A retention beyond any date the calendar can hold (a hand-edited setting) keeps the copy
    // without an end instead of overflowing the date arithmetic.
    constexpr qint64 longestRetentionDays = 100'000'000;
    if (retentionDays > longestRetentionDays)
        return std::nullopt;
    // Calendar days of the user's time zone, so a copy kept 90 days expires at the same wall-clock
    // time whatever daylight-saving change lies between.
    const QDateTime expires = archivedAt.toLocalTime().addDays(retentionDays).toUTC();
    // Stored dates have four-digit years: a later end could not be written back, and an index
    // holding it could not be read again.
    if (!expires.isValid() || expires.date().year() > 9999)
        return std::nullopt;
    return expires;
}

QJsonObject toJson(const RecoveryVaultEntry& entry)
{
    // The required keys are always written; the four optional ones below are written only when
    // present.
    QJsonObject object{
        {QStringLiteral("schemaVersion"), QJsonValue(entry.schemaVersion)},
        {QStringLiteral("id"), Json::uuidString(entry.id)},
        {QStringLiteral("receiptID"), Json::uuidString(entry.receiptID)},
        {QStringLiteral("repositoryName"), entry.repositoryName},
        {QStringLiteral("originalWorktreePath"), entry.originalWorktreePath},
        {QStringLiteral("relativePath"), entry.relativePath},
        {QStringLiteral("storedPath"), entry.storedPath},
        {QStringLiteral("sizeBytes"), QJsonValue(entry.sizeBytes)},
        {QStringLiteral("reason"), entry.reason},
        {QStringLiteral("archivedAt"), Json::dateString(entry.archivedAt)},
    };
    if (entry.modifiedAt)
        object.insert(QStringLiteral("modifiedAt"), Json::dateString(*entry.modifiedAt));
    if (entry.expiresAt)
        object.insert(QStringLiteral("expiresAt"), Json::dateString(*entry.expiresAt));
    if (entry.mode)
        object.insert(QStringLiteral("mode"), QJsonValue(*entry.mode));
    if (entry.linkTarget)
        object.insert(QStringLiteral("linkTarget"), *entry.linkTarget);
    return object;
}

std::expected<RecoveryVaultEntry, QString> recoveryVaultEntryFromJson(const QJsonObject& object)
{
    // The reader is built without a label, and its error text is returned to the caller instead of
    // being dropped.
    Json::ObjectReader reader(object);
    // Every key is read here, and the reader is checked only once, afterwards.
    RecoveryVaultEntry entry{
        .schemaVersion = reader.int64(QStringLiteral("schemaVersion")),
        .id = reader.uuid(QStringLiteral("id")),
        .receiptID = reader.uuid(QStringLiteral("receiptID")),
        .repositoryName = reader.string(QStringLiteral("repositoryName")),
        .originalWorktreePath = reader.string(QStringLiteral("originalWorktreePath")),
        .relativePath = reader.string(QStringLiteral("relativePath")),
        .storedPath = reader.string(QStringLiteral("storedPath")),
        .sizeBytes = reader.int64(QStringLiteral("sizeBytes")),
        .modifiedAt = reader.optionalDate(QStringLiteral("modifiedAt")),
        .reason = reader.string(QStringLiteral("reason")),
        .archivedAt = reader.date(QStringLiteral("archivedAt")),
        .expiresAt = reader.optionalDate(QStringLiteral("expiresAt")),
        .mode = reader.optionalInt64(QStringLiteral("mode")),
        .linkTarget = reader.optionalString(QStringLiteral("linkTarget")),
    };
    // schemaVersion is not compared with 1, so an entry of any version is returned as read.
    if (!reader.ok())
        return std::unexpected(reader.error());
    return entry;
}
