#include "Models/SafetyDisposition.h"

#include <array>

namespace {

struct Row {
    SafetyDisposition disposition;
    const char* raw;
    const char* title;
    const char* symbolName;
    int sortRank;
};

using enum SafetyDisposition;
constexpr std::array rows{
    Row{safeToClean, "safeToClean", "Safe to clean", "checkmark.circle", 0},
    Row{preservedRemotely, "preservedRemotely", "Preserved remotely", "cloud", 1},
    Row{preserveFirst, "preserveFirst", "Preserve first", "arrow.up.doc", 2},
    Row{inUse, "inUse", "In use", "person.fill.checkmark", 4},
    Row{needsReview, "needsReview", "Needs review", "questionmark.circle", 3},
    Row{cannotClean, "cannotClean", "Cannot clean", "lock", 5},
};

const Row& rowOf(SafetyDisposition disposition)
{
    return rows[static_cast<size_t>(disposition)];
}

} // namespace

template <> std::span<const SafetyDisposition> allCases<SafetyDisposition>()
{
    static constexpr std::array cases{safeToClean, preservedRemotely, preserveFirst, inUse, needsReview, cannotClean};
    return cases;
}

QString toRaw(SafetyDisposition disposition)
{
    return QString::fromLatin1(rowOf(disposition).raw);
}

template <> std::optional<SafetyDisposition> fromRaw<SafetyDisposition>(const QString& raw)
{
    return caseWithRawValue<SafetyDisposition>(raw);
}

QString title(SafetyDisposition disposition)
{
    return QString::fromLatin1(rowOf(disposition).title);
}

QString symbolName(SafetyDisposition disposition)
{
    return QString::fromLatin1(rowOf(disposition).symbolName);
}

int sortRank(SafetyDisposition disposition)
{
    return rowOf(disposition).sortRank;
}
