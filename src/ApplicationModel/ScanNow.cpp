/*
 * Chains the three refreshes through StepSequence with the model as the context, so the steps not
 * yet started never run if the model is destroyed.
 */
#include "ApplicationModel/ScanNow.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/StepSequence.h"

QFuture<void> ScanNow::start(AppModel& model)
{
    return StepSequence::run(&model, {
                                         [&model] { return model.refreshStorage(); },
                                         [&model] { return model.scanAllFolders(true); },
                                         [&model] { return model.refreshWorktrees(true); },
                                     });
}
