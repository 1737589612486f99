// Build output: what a source of candidates answers, and the checks every removal makes first.
#pragma once

#include "Services/BuildOutput/CleanupCandidate.h"
#include "Services/FileSystem/DirectoryScanning.h"
#include "Shared/Errors/Failure.h"

#include <QString>
#include <QStringList>

#include <stop_token>
#include <vector>

// A source of cleanup candidates. Providers are stateless: every call is safe from any thread.
class CleanupProviding {
public:
    virtual ~CleanupProviding() = default;

    // A fixed identifier, copied into the `providerID` of every candidate the provider returns.
    virtual QString id() const = 0;
    // The provider's display name.
    virtual QString title() const = 0;

    // The candidates beneath `roots`, largest first, each sized through `scanner` with its cache
    // allowed. Whatever cannot be read gives fewer candidates or a size of 0; the only failure is
    // a cancellation.
    virtual Result<std::vector<CleanupCandidate>> discover(const QStringList& roots, DirectoryScanning& scanner,
                                                           std::stop_token stop = {}) const = 0;
    // True when the provider would remove the candidate now.
    virtual bool validate(const CleanupCandidate& candidate) const = 0;
    // Checks the candidate again and moves its folder to the Trash; nothing is ever deleted outright.
    virtual Result<void> remove(const CleanupCandidate& candidate) const = 0;

protected:
    // What every removal checks first, touching nothing: pathMissing with the candidate's path
    // when `validate` refuses it; stalePath when a component of its path (the folder's own name
    // included) is now a symbolic link, or the folder there is not the one discovery found (its
    // device and inode), since the path may then lead somewhere else than the folder the user
    // chose.
    Result<void> checkStillDiscovered(const CleanupCandidate& candidate) const;
    // The removal both providers share: the checks above, then the move to the Trash, whose
    // failure is passed on.
    Result<void> moveToTrashIfValid(const CleanupCandidate& candidate) const;
};
