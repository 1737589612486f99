#pragma once

#include "Shared/Errors/TallowmereError.h"

#include <QString>

#include <expected>
#include <variant>

// An error that is not one of ours: a file-system, login-item or notification error passed on
// unchanged with the platform's own text, or the cancellation of a task.
struct PlatformError {
    enum class Domain { FileSystem, LoginItem, Notifications, Cancellation, Other };

    Domain domain = Domain::Other;
    int code = 0;
    QString message;

    static PlatformError cancellation() { return {Domain::Cancellation, 0, QStringLiteral("The operation was cancelled.")}; }
    static PlatformError fileSystem(QString message, int code = 0) { return {Domain::FileSystem, code, std::move(message)}; }

    bool operator==(const PlatformError&) const = default;
};

// What a fallible call reports: one of our errors, or a platform error.
class Failure {
public:
    Failure(TallowmereError error) : m_value(std::move(error)) {}
    template <class T>
        requires std::is_constructible_v<TallowmereError::Case, T>
    Failure(T error) : m_value(TallowmereError(std::move(error))) {}
    Failure(PlatformError error) : m_value(std::move(error)) {}

    static Failure cancellation() { return PlatformError::cancellation(); }

    // The text the user sees, whatever kind of error this is.
    QString description() const;
    // True for a cancelled task and for TallowmereError::cancelled.
    bool isCancellation() const;

    const TallowmereError* tallowmereError() const { return std::get_if<TallowmereError>(&m_value); }
    const PlatformError* platformError() const { return std::get_if<PlatformError>(&m_value); }
    // The case of our error, when this is one and of that case.
    template <class T> const T* as() const
    {
        const auto* error = tallowmereError();
        return error ? error->as<T>() : nullptr;
    }
    template <class T> bool is() const { return as<T>() != nullptr; }

    bool operator==(const Failure&) const = default;

private:
    std::variant<TallowmereError, PlatformError> m_value;
};

template <class T> using Result = std::expected<T, Failure>;
using Unexpected = std::unexpected<Failure>;
