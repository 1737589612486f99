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
        // A command to type keeps its last character, and what follows starts on a line of its own.
        {{"git said no", "To return it, run: git -C '/a b' symbolic-ref HEAD refs/heads/x"},
         "git said no. To return it, run: git -C '/a b' symbolic-ref HEAD refs/heads/x"},
        {{"To return it, run: git -C /a update-ref --no-deref HEAD 5bd1f3c", "These files changed: a"},
         "To return it, run: git -C /a update-ref --no-deref HEAD 5bd1f3c\nThese files changed: a."},
        // A line feed inside a quoted argument is part of the command.
        {{"git said no", "To return it, run: git -C '/a\nb' symbolic-ref HEAD refs/heads/x"},
         "git said no. To return it, run: git -C '/a\nb' symbolic-ref HEAD refs/heads/x"},
        {{"To return it, run: git -C '/a\nb' symbolic-ref HEAD refs/heads/x", "Next"},
         "To return it, run: git -C '/a\nb' symbolic-ref HEAD refs/heads/x\nNext."},
    };
    for (const auto& [pieces, joined] : cases)
        EXPECT_EQ(Sentences::joined(pieces), joined) << pieces.join('|').toStdString();
    EXPECT_EQ(Sentences::ended(" \n"), "");
}

} // namespace
