#include "Shared/Errors/Failure.h"

QString Failure::description() const
{
    if (const auto* error = tallowmereError())
        return error->errorDescription();
    return platformError()->message;
}

bool Failure::isCancellation() const
{
    if (const auto* error = tallowmereError())
        return error->is<TallowmereError::Cancelled>();
    return platformError()->domain == PlatformError::Domain::Cancellation;
}
