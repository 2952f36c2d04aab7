#pragma once

#include <QObject>
#include <QString>

// Calls a method of an object by its name through the meta-object system, as
// the start-up code and the controller call the splash's closeWindow().
class MetaCall : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // False when the object has no such method taking no arguments.
    Q_INVOKABLE bool invoke(QObject *object, const QString &method);
};
