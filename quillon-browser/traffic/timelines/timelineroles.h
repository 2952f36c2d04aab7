#pragma once

#include <QByteArray>
#include <QHash>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <vector>

// The roles of a timeline's row delegate in role order, names and value forms in one place,
// and the text of Qt::DisplayRole. Any thread once made.
template <typename Row>
class TimelineRoles
{
public:
    using Value = std::function<QVariant(const Row &)>;

    struct Role
    {
        int role;
        QByteArray name;
        Value value;
    };

    TimelineRoles(Value display, std::vector<Role> roles)
        : m_display(std::move(display))
        , m_roles(std::move(roles))
    {
    }

    // Null for a role the table does not hold.
    QVariant value(const Row &row, int role) const
    {
        if (role == Qt::DisplayRole)
            return m_display(row);
        const auto found = std::find_if(m_roles.cbegin(), m_roles.cend(),
                                        [role](const Role &spec) { return spec.role == role; });
        return found == m_roles.cend() ? QVariant() : found->value(row);
    }

    QHash<int, QByteArray> names() const
    {
        QHash<int, QByteArray> names;
        for (const Role &spec : m_roles)
            names.insert(spec.role, spec.name);
        return names;
    }

private:
    Value m_display;
    std::vector<Role> m_roles;
};
