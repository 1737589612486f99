#pragma once

#include "Shared/Foundation/Clock.h"

#include <QAbstractListModel>
#include <QList>

#include <memory>

// The base of the model's list models: rows are core values, and a new list is applied with the
// change test every view relies on. An equal list changes nothing; the same keys in the same
// order update the changed rows in place (so sizing a worktree keeps the selection and the scroll
// position); anything else resets the list.
//
// Texts relative to now ("Scanned 5 min. ago") are measured from the list's clock, read afresh for
// every text; `advanceRelativeTimes()` announces them changed, so texts on screen move on.
class RowListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // Goes up with every change of the rows, so a binding that looks rows up is evaluated again.
    Q_PROPERTY(int revision READ revision NOTIFY rowsChanged)

public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : count(); }
    virtual int count() const = 0;
    int revision() const { return m_revision; }

    // For views that look at rows they have not built (a list moving its current row past
    // headers): the value of the role named `roleName` in row `row` (invalid outside the list or
    // for an unknown role), and the first row whose role has `value` (-1 when none has).
    Q_INVOKABLE QVariant valueAt(int row, const QString& roleName) const
    {
        const int role = roleNamed(roleName);
        return role < 0 || row < 0 || row >= count() ? QVariant() : data(index(row), role);
    }
    Q_INVOKABLE int rowOf(const QString& roleName, const QVariant& value) const
    {
        const int role = roleNamed(roleName);
        for (int row = 0; role >= 0 && row < count(); ++row) {
            if (data(index(row), role) == value)
                return row;
        }
        return -1;
    }

    // The system clock until the owner gives the model's own.
    void setClock(std::shared_ptr<Clock> clock) { m_clock = std::move(clock); }
    const std::shared_ptr<Clock>& clock() const { return m_clock; }
    QDateTime now() const { return m_clock->now(); }
    // Time has moved on: every row's relative texts are announced as changed.
    void advanceRelativeTimes()
    {
        const QList<int> roles = relativeTimeRoles();
        if (!roles.isEmpty() && count() > 0)
            emit dataChanged(index(0), index(count() - 1), roles);
        emit relativeTimesAdvanced();
    }

signals:
    void countChanged();
    // After any change of the rows, whichever way it was applied.
    void rowsChanged();
    void relativeTimesAdvanced();

private:
    int roleNamed(const QString& roleName) const
    {
        const QHash<int, QByteArray> names = roleNames();
        for (auto it = names.cbegin(); it != names.cend(); ++it) {
            if (it.value() == roleName.toUtf8())
                return it.key();
        }
        return -1;
    }

    int m_revision = 0;

protected:
    // The roles whose texts are relative to now; none by default.
    virtual QList<int> relativeTimeRoles() const { return {}; }

    // Applies `next` to `rows`; `key` names a row across lists. Returns whether anything changed.
    template <class Row, class Key> bool applyRows(QList<Row>& rows, const QList<Row>& next, Key key)
    {
        if (rows == next)
            return false;
        const bool sameKeys = rows.size() == next.size() && std::equal(rows.cbegin(), rows.cend(), next.cbegin(),
            [&](const Row& a, const Row& b) { return key(a) == key(b); });
        if (sameKeys) {
            for (qsizetype i = 0; i < rows.size(); ++i) {
                if (rows[i] == next[i])
                    continue;
                rows[i] = next[i];
                emit dataChanged(index(int(i)), index(int(i)));
            }
        } else {
            const auto before = rows.size();
            beginResetModel();
            rows = next;
            endResetModel();
            if (before != rows.size())
                emit countChanged();
        }
        ++m_revision;
        emit rowsChanged();
        return true;
    }

private:
    std::shared_ptr<Clock> m_clock = SystemClock::shared();
};
