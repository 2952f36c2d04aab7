/*
 * Calls a named method through QMetaObject, answering false for a null object.
 */
#include "metacall.h"

#include <QMetaObject>

bool MetaCall::invoke(QObject *object, const QString &method)
{
    return object && QMetaObject::invokeMethod(object, method.toUtf8().constData());
}
