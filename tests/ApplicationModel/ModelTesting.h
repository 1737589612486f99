#pragma once

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/Doubles/ModelDoubles.h"

#include <QFuture>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// Spins the event loop until the future is done, so its continuations on the GUI thread run.
template <class T> bool await(QFuture<T> future, int timeoutMs = 20000)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, timeoutMs);
}

// A model over fresh doubles; each test shapes the doubles before `makeModel()`.
class ModelTest : public ::testing::Test {
protected:
    AppModel& makeModel()
    {
        model = std::make_unique<AppModel>(doubles.services());
        return *model;
    }

    ModelDoubles doubles;
    std::unique_ptr<AppModel> model;
};
