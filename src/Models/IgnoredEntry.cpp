/*
 * Writes an ignored entry to a JSON object and reads one back. Keys that hold their default are
 * left out when writing, and fromJson puts the same default back when a key is missing, so files
 * written before a field existed still read. fromJson reads every key first and then asks the
 * reader once whether all of them came through, so one bad key discards the whole entry.
 */
#include "Models/IgnoredEntry.h"

#include "Shared/Foundation/Json.h"

QJsonObject IgnoredEntry::toJson() const
{
    QJsonObject object{
        {QStringLiteral("name"), name},
        {QStringLiteral("relativePath"), relativePath},
        {QStringLiteral("isDirectory"), isDirectory},
        {QStringLiteral("sizeBytes"), sizeBytes},
        {QStringLiteral("classification"), toRaw(classification)},
    };
    // Each optional key is written only when it differs from what fromJson falls back to, so a
    // missing key and a default field mean the same thing.
    if (modifiedAt)
        object.insert(QStringLiteral("modifiedAt"), Json::dateString(*modifiedAt));
    if (fileCount)
        object.insert(QStringLiteral("fileCount"), *fileCount);
    if (contentsUnchecked)
        object.insert(QStringLiteral("contentsUnchecked"), true);
    if (holdsRepository)
        object.insert(QStringLiteral("holdsRepository"), true);
    // This check is inverted because true is the default here: only an unmeasured size writes a
    // key, and a missing key reads back as measured.
    if (!sizeIsMeasured)
        object.insert(QStringLiteral("sizeIsMeasured"), false);
    if (isUntracked)
        object.insert(QStringLiteral("isUntracked"), true);
    if (linkTarget)
        object.insert(QStringLiteral("linkTarget"), *linkTarget);
    if (linkedFrom)
        object.insert(QStringLiteral("linkedFrom"), *linkedFrom);
    return object;
}

std::optional<IgnoredEntry> IgnoredEntry::fromJson(const QJsonObject& object)
{
    Json::ObjectReader reader(object, QStringLiteral("ignored entry"));
    IgnoredEntry entry;
    entry.name = reader.string(QStringLiteral("name"));
    entry.relativePath = reader.string(QStringLiteral("relativePath"));
    entry.isDirectory = reader.boolean(QStringLiteral("isDirectory"));
    entry.sizeBytes = reader.int64(QStringLiteral("sizeBytes"));
    entry.modifiedAt = reader.optionalDate(QStringLiteral("modifiedAt"));
    entry.fileCount = reader.optionalInt64(QStringLiteral("fileCount"));
    // Each value_or matches what toJson leaves out: false for contentsUnchecked, holdsRepository
    // and isUntracked, and true for sizeIsMeasured.
    entry.contentsUnchecked = reader.optionalBoolean(QStringLiteral("contentsUnchecked")).value_or(false);
    entry.holdsRepository = reader.optionalBoolean(QStringLiteral("holdsRepository")).value_or(false);
    entry.sizeIsMeasured = reader.optionalBoolean(QStringLiteral("sizeIsMeasured")).value_or(true);
    entry.isUntracked = reader.optionalBoolean(QStringLiteral("isUntracked")).value_or(false);
    entry.linkTarget = reader.optionalString(QStringLiteral("linkTarget"));
    entry.linkedFrom = reader.optionalString(QStringLiteral("linkedFrom"));
    entry.classification =
        reader.enumeration<IgnoredEntryClass>(QStringLiteral("classification"), fromRaw<IgnoredEntryClass>);
    // This is the only check, made after every read. A missing or mistyped required key, or a
    // classification string that no table row matches, returns nothing instead of a partly filled
    // entry.
    if (!reader.ok())
        return std::nullopt;
    return entry;
}
