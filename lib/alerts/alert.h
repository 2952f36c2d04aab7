#pragma once

#include "norvalib_global.h"

#include <QObject>
#include <QString>

// One alert record; immutable after construction.
// Note the argument order: action comes before details.
class NORVALIB_EXPORT Alert : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString timeStamp READ timeStamp CONSTANT)
    Q_PROPERTY(QString type READ type CONSTANT)
    Q_PROPERTY(QString details READ details CONSTANT)
    Q_PROPERTY(QString action READ action CONSTANT)
    Q_PROPERTY(QString image READ image CONSTANT)

public:
    Alert(const QString &timeStamp, const QString &type, const QString &action,
          const QString &details, const QString &image, QObject *parent = nullptr);
    Alert(const QString &timeStamp, const QString &type, const QString &action,
          const QString &details, QObject *parent = nullptr);

    QString timeStamp() const { return m_timeStamp; }
    QString type() const { return m_type; }
    QString details() const { return m_details; }
    QString action() const { return m_action; }
    QString image() const { return m_image; }

private:
    const QString m_type;
    const QString m_timeStamp;
    const QString m_action;
    const QString m_details;
    const QString m_image;
};
