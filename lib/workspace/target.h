#pragma once

#include "norvalib_global.h"

#include "foundation/objectbase.h"

#include <QString>
#include <QStringList>

class TargetDatabase;

// An investigation target: a name (ObjectBase's) with a suffix and the
// lower-case indicator texts it keeps in step with a target database of its
// own, the file <application data>/<domain>/t/<identifier>.sqlite. Without a
// database (before init, after deInit) the indicator operations change only
// the list. Used on the thread that owns it.
class NORVALIB_EXPORT Target : public ObjectBase
{
    Q_OBJECT
    Q_PROPERTY(QString suffix READ suffix WRITE setSuffix NOTIFY suffixChanged)
    Q_PROPERTY(QStringList indicators READ indicators WRITE setIndicators NOTIFY indicatorsChanged)

public:
    explicit Target(QObject *parent = nullptr);

    QString suffix() const;
    void setSuffix(const QString &suffix);

    QStringList indicators() const;
    // Replaces the list when it differs; the database is not touched.
    void setIndicators(const QStringList &indicators);

    // Opens (or creates) the target's database and loads its indicators
    // silently. An identifier that is not a plain file name opens nothing.
    void init();
    // Closes the database and deletes its file; the list stays as it is.
    void deInit();

    // The file init opened; empty while init has not opened one.
    QString databasePath() const;

public slots:
    // Compares the lower-case form of indicator.
    bool containsIndicator(const QString &indicator) const;
    // Lower-cases indicator; a new one is appended, stored and notified.
    void addIndicator(const QString &indicator);
    // Removes indicator as given from the list and the database; notifies always.
    void deleteIndicator(const QString &indicator);

signals:
    void suffixChanged();
    void indicatorsChanged();

private:
    static bool isPlainFileName(const QString &name);
    void closeDatabase();

    QString m_databasePath;
    TargetDatabase *m_database = nullptr;
    QString m_suffix;
    QStringList m_indicators;
};
