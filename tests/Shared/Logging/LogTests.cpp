#include "Shared/Logging/Log.h"

#include <gtest/gtest.h>

// A start writes a debug line for every git command: those and the info lines stay off unless the
// logging rules (QT_LOGGING_RULES, or the same rules given in code) turn them on, while warnings
// and errors always show.
TEST(Log, DebugAndInfoAreOffUntilLoggingRulesTurnThemOn)
{
    const QList<const QLoggingCategory*> categories{&Log::app(), &Log::storage(), &Log::scanner(), &Log::events(), &Log::git(),
                                                    &Log::github(), &Log::cleanup(), &Log::notifications(), &Log::persistence()};
    for (const QLoggingCategory* category : categories) {
        SCOPED_TRACE(category->categoryName());
        EXPECT_FALSE(category->isDebugEnabled());
        EXPECT_FALSE(category->isInfoEnabled());
        EXPECT_TRUE(category->isWarningEnabled());
        EXPECT_TRUE(category->isCriticalEnabled());
    }

    QLoggingCategory::setFilterRules(QStringLiteral("com.tallowmere.app.*.debug=true"));
    for (const QLoggingCategory* category : categories)
        EXPECT_TRUE(category->isDebugEnabled()) << category->categoryName();
    QLoggingCategory::setFilterRules(QStringLiteral("com.tallowmere.app.git.debug=true"));
    EXPECT_TRUE(Log::git().isDebugEnabled());
    EXPECT_FALSE(Log::cleanup().isDebugEnabled());
    QLoggingCategory::setFilterRules({});
    EXPECT_FALSE(Log::git().isDebugEnabled());
}
