#include "ApplicationModel/ModelTesting.h"

#include "Features/Onboarding/OnboardingImport.h"

#include <QPromise>

#include <map>

namespace {

// Commands that log their calls and finish only when the test says so.
struct HeldCommands {
    QStringList calls;
    std::map<QString, std::shared_ptr<QPromise<void>>> held;

    // Records the label, then starts the promise so its future is running but not finished, and
    // keeps it under that label for release. Holding the same label twice replaces the earlier
    // promise in the map.
    QFuture<void> hold(const QString& call)
    {
        calls.append(call);
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        held[call] = promise;
        return promise->future();
    }
    // std::map::at throws for a label that was never held, so releasing a misspelled call fails
    // the test instead of doing nothing.
    void release(const QString& call) { held.at(call)->finish(); }
};

} // namespace

TEST(OnboardingImport, AddsEachFolderInTurnThenRefreshesOnceWithSizes)
{
    HeldCommands commands;
    QObject context;
    OnboardingImport import;
    import.setCommands(&context, [&](const QString& path) { return commands.hold("add " + path); },
                       [&](bool sizes) { return commands.hold(sizes ? "refresh with sizes" : "refresh"); });

    const QFuture<void> done = import.addFolders({"/c", "/a", "/b"});
    // Only the first add has been issued so far, and it is "/c": the folders are taken as given,
    // not sorted.
    EXPECT_EQ(commands.calls, QStringList{"add /c"});
    commands.release("add /c");
    // qWaitFor spins the event loop so whatever was waiting on the released future can run and
    // start the next add. It gives up after 5000 ms.
    EXPECT_TRUE(QTest::qWaitFor([&] { return commands.calls.size() == 2; }, 5000));
    EXPECT_EQ(commands.calls.last(), "add /a");
    commands.release("add /a");
    EXPECT_TRUE(QTest::qWaitFor([&] { return commands.calls.size() == 3; }, 5000));
    commands.release("add /b");
    EXPECT_TRUE(QTest::qWaitFor([&] { return commands.calls.size() == 4; }, 5000));
    EXPECT_EQ(commands.calls, (QStringList{"add /c", "add /a", "add /b", "refresh with sizes"}));
    // Every add has finished, but the refresh is still held, so the import as a whole must not
    // have finished yet.
    EXPECT_FALSE(done.isFinished());
    commands.release("refresh with sizes");
    EXPECT_TRUE(await(done));
}

TEST(OnboardingImport, AnEmptyChoiceOnlyRefreshes)
{
    HeldCommands commands;
    QObject context;
    OnboardingImport import;
    import.setCommands(&context, [&](const QString& path) { return commands.hold("add " + path); },
                       [&](bool sizes) { return commands.hold(sizes ? "refresh with sizes" : "refresh"); });
    // With no folders there is nothing to add, so the refresh is the first and only call.
    const QFuture<void> done = import.addFolders({});
    EXPECT_EQ(commands.calls, QStringList{"refresh with sizes"});
    commands.release("refresh with sizes");
    EXPECT_TRUE(await(done));
}

TEST_F(ModelTest, OnboardingImportStoresTheFoldersOnTheModelInOrder)
{
    AppModel& app = makeModel();
    TemporaryFolder folders;
    // The third path repeats "b", and the model is expected to keep two entries: the first "b",
    // then "a".
    const QStringList paths{folders.makeFolder("b"), folders.makeFolder("a"), folders.makeFolder("b")};
    OnboardingImport import;
    import.setModel(&app);
    EXPECT_TRUE(await(import.addFolders(paths)));
    ASSERT_EQ(app.watchedFolders().size(), 2);
    EXPECT_EQ(app.watchedFolders()[0].path, paths[0]);
    EXPECT_EQ(app.watchedFolders()[1].path, paths[1]);
}
