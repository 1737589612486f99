// Cleanup: appends a receipt in one load-change-save step and reads the history newest first.
#include "Services/Cleanup/CleanupReceiptStore.h"

#include "Shared/Foundation/Json.h"
#include "Shared/Logging/Log.h"

#include <algorithm>

namespace {

JsonDocumentCoding<std::vector<CleanupReceipt>> receiptListCoding()
{
    // The history only grows, a receipt naming every copy its run kept: years of runs fit with room to spare.
    constexpr qint64 largestFile = 256 * 1024 * 1024;
    return jsonListCoding<CleanupReceipt>([](const CleanupReceipt& receipt) { return toJson(receipt); },
                                          [](const QJsonObject& object) { return cleanupReceiptFromJson(object); }, largestFile);
}

} // namespace

CleanupReceiptStore::CleanupReceiptStore(JsonFileStoreOptions options)
    : m_store(QString::fromLatin1(fileName), {}, receiptListCoding(), std::move(options))
{
}

bool CleanupReceiptStore::append(const CleanupReceipt& receipt)
{
    const auto stored = m_store.mutate([&](std::vector<CleanupReceipt>& receipts) {
        std::erase_if(receipts, [&](const CleanupReceipt& kept) { return kept.id == receipt.id; });
        receipts.push_back(receipt);
    });
    if (!stored)
        qCCritical(Log::persistence).noquote() << QStringLiteral("Failed to store the cleanup receipt %1: %2")
                                                      .arg(Json::uuidString(receipt.id), stored.error().description());
    return stored.has_value();
}

bool CleanupReceiptStore::contains(const QUuid& id)
{
    const std::vector<CleanupReceipt> receipts = m_store.load();
    return std::ranges::any_of(receipts, [&](const CleanupReceipt& kept) { return kept.id == id; });
}

std::vector<CleanupReceipt> CleanupReceiptStore::all()
{
    return newestFirst(m_store.load());
}
