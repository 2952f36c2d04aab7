#pragma once

#include "norvalib_global.h"

#include <QObject>
#include <QString>

// One usable regular expression of a workspace; owned by its TableRegex.
class NORVALIB_EXPORT RegexEntry : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString displayName READ displayName WRITE setDisplayName
                   NOTIFY displayNameChanged)
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY countChanged)
    Q_PROPERTY(int id READ id WRITE setId NOTIFY idChanged)
    Q_PROPERTY(bool internal READ internal WRITE setInternal NOTIFY internalChanged)

public:
    RegexEntry(const int &id, const QString &name, const QString &pattern,
               QObject *parent = nullptr);
    explicit RegexEntry(QObject *parent = nullptr);

    QString pattern() const { return m_pattern; }
    QString name() const;
    // "(<count>) <name>"
    QString displayName() const;
    int count() const;
    int id() const;
    bool internal() const;

    void setName(const QString &value);
    // Derived from name and count: accepts the value and changes nothing.
    void setDisplayName(const QString &value);
    void setCount(int value);
    void setId(int value);
    void setInternal(bool value);

signals:
    void nameChanged();
    void idChanged();
    void displayNameChanged();
    void countChanged();
    void internalChanged();

private:
    QString m_pattern;
    int m_count = 0;
    QString m_name;
    int m_id = 0;
    bool m_internal = false;
};
