#pragma once

#include "norvalib_global.h"

#include "foundation/enums.h"

#include <QObject>
#include <QString>

// One occurrence of an indicator in a document's text, with the searched text around it.
class NORVALIB_EXPORT Hit : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString hit READ hit CONSTANT)
    Q_PROPERTY(int start READ start CONSTANT)
    Q_PROPERTY(QString type READ type CONSTANT)
    Q_PROPERTY(QString surrounding READ surrounding CONSTANT)

public:
    Hit(const Enums::ContentTypes &type, const QString &hit, const QString &surrounding,
        const qint64 &start, QObject *parent);

    QString hit() const;
    // Position in the searched text: lower-cased, line feeds removed.
    int start() const;
    QString surrounding() const;
    Enums::ContentTypes getType() const;
    // The content type's name for display, translated; "Unknown" for any other value.
    QString type() const;

private:
    Enums::ContentTypes m_type;
    qint64 m_start;
    QString m_hit;
    QString m_surrounding;
};
