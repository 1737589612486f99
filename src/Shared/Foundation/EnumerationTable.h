#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <span>

// One case of an enumeration with its raw value and the title shown for it. Enumerations with
// more to say per case declare a row of their own, whose first two members are `value` and `raw`.
template <class E> struct EnumerationRow {
    E value;
    const char* raw;
    const char* title;
};

template <class E> EnumerationRow(E, const char*, const char*) -> EnumerationRow<E>;

namespace EnumerationTableCheck {
// Deliberately not constexpr: reaching it while a table is built at compile time stops the build.
inline void rowsMustFollowDeclarationOrder() {}
} // namespace EnumerationTableCheck

// The rows of every case of an enumeration, in declaration order (checked as the table is built),
// so a case's row is found by its index: the one place an enumeration's raw values and texts
// live, read by its toRaw, fromRaw, allCases and title.
template <class Row, std::size_t N> class EnumerationTable {
public:
    using Enumeration = decltype(Row::value);

    constexpr explicit EnumerationTable(const std::array<Row, N>& rows)
        : m_rows(rows)
    {
        for (std::size_t index = 0; index < N; ++index) {
            if (static_cast<std::size_t>(rows[index].value) != index)
                EnumerationTableCheck::rowsMustFollowDeclarationOrder();
            m_cases[index] = rows[index].value;
        }
    }

    constexpr const Row& operator[](Enumeration value) const { return m_rows[static_cast<std::size_t>(value)]; }
    std::span<const Enumeration> cases() const { return m_cases; }
    QString raw(Enumeration value) const { return QString::fromLatin1((*this)[value].raw); }
    QString title(Enumeration value) const { return QString::fromUtf8((*this)[value].title); }
    // The case whose raw value is exactly `raw`, letter case included.
    std::optional<Enumeration> fromRaw(const QString& raw) const
    {
        for (const Row& row : m_rows)
            if (raw == QLatin1String(row.raw))
                return row.value;
        return std::nullopt;
    }

private:
    std::array<Row, N> m_rows;
    std::array<Enumeration, N> m_cases{};
};

template <class Row, std::size_t N> EnumerationTable(const std::array<Row, N>&) -> EnumerationTable<Row, N>;
