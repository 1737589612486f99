#pragma once

#include "Shared/Formatting/CredentialMasking.h"

#include <QString>

#include <optional>

// An optional text whose URL credentials are masked whenever a value is put in, so a record
// field of this type can never hold a token copied from a git or gh error, whoever fills it.
class CredentialMaskedText {
public:
    CredentialMaskedText() = default;
    CredentialMaskedText(std::nullopt_t) {}
    CredentialMaskedText(const QString& text) : m_text(CredentialMasking::masked(text)) {}
    CredentialMaskedText(const char* text) : CredentialMaskedText(QString::fromUtf8(text)) {}
    CredentialMaskedText(const std::optional<QString>& text)
    {
        if (text)
            m_text = CredentialMasking::masked(*text);
    }

    const std::optional<QString>& text() const { return m_text; }
    bool hasText() const { return m_text.has_value(); }

    bool operator==(const CredentialMaskedText&) const = default;

private:
    std::optional<QString> m_text;
};
