// Cleanup: the history of every run's receipt, kept in one JSON file that only grows.
#pragma once

#include "Models/CleanupReceipt.h"
#include "Persistence/JsonFileStore.h"

#include <vector>

// The cleanup history: every receipt a cleanup run stored, kept in "cleanup-receipts.json" as a
// list in the order of storing. The file only grows. Safe from any thread; each append is one
// load-change-save step of the underlying store, so two appends never lose each other's receipt.
class CleanupReceiptStore {
public:
    static constexpr auto fileName = "cleanup-receipts.json";

    explicit CleanupReceiptStore(JsonFileStoreOptions options = {});

    // Stores the receipt at the end of the list, replacing any receipt with the same id. Never
    // fails: the run's receipt reaches the user whether or not it could be kept, so a failed write
    // is only logged (at error level) and leaves the file and the history as they were. Returns
    // whether the receipt was stored.
    bool append(const CleanupReceipt& receipt);

    // Whether a receipt with that id is stored.
    bool contains(const QUuid& id);

    // Every stored receipt, newest first; receipts of the same date keep their stored order.
    // A missing or unreadable file gives none (an unreadable one is set aside, never overwritten).
    std::vector<CleanupReceipt> all();

private:
    JsonFileStore<std::vector<CleanupReceipt>> m_store;
};
