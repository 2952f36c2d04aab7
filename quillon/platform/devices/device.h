#pragma once

#include <QObject>
#include <QString>

// One Android device ready over adb, named by its serial.
class Device : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name CONSTANT)

public:
    Device(const QString &name, QObject *parent);

    QString name() const { return m_name; }

private:
    const QString m_name;
};
