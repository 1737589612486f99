#include "Shared/Formatting/Sentences.h"

#include <gtest/gtest.h>

namespace {

TEST(SentencesTest, EachPieceEndsAsASentenceBeforeTheNext)
{
    const QList<std::pair<QStringList, QString>> cases{
        {{"hook says no", "The worktree was left as it was."}, "hook says no. The worktree was left as it was."},
        {{"error: hook failed\n", "Next."}, "error: hook failed. Next."},
        {{"Done.", "Next."}, "Done. Next."},
        {{"Really?", "Yes!", "Wait\u2026", "Next"}, "Really? Yes! Wait\u2026 Next."},
        {{"It said \u201cno.\u201d", "(Kept.)", "Next."}, "It said \u201cno.\u201d (Kept.) Next."},
        {{"", "  ", "Only this"}, "Only this."},
        {{}, ""},
    };
    for (const auto& [pieces, joined] : cases)
        EXPECT_EQ(Sentences::joined(pieces), joined) << pieces.join('|').toStdString();
    EXPECT_EQ(Sentences::ended(" \n"), "");
}

} // namespace
