#pragma once

#include <QByteArray>
#include <QMetaMethod>
#include <QMetaObject>
#include <QMetaProperty>
#include <QObject>
#include <QSignalSpy>
#include <QStringList>

#include <memory>
#include <vector>

// What a class adds to its base's meta-object, in index order, so tests can
// hold the published interface against the names a user interface binds to.

// The signatures of the class's own methods ("changed()", "slot(QString)").
inline QStringList ownMethodSignatures(const QMetaObject &meta)
{
    QStringList signatures;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        signatures << QString::fromLatin1(meta.method(i).methodSignature());
    return signatures;
}

inline QStringList ownPropertyNames(const QMetaObject &meta)
{
    QStringList names;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        names << QString::fromLatin1(meta.property(i).name());
    return names;
}

// A spy on the notify signal of object's property name; null when the
// property has none.
inline std::unique_ptr<QSignalSpy> notifySpy(QObject *object, const char *name)
{
    const QMetaObject *meta = object->metaObject();
    const QMetaProperty property = meta->property(meta->indexOfProperty(name));
    if (!property.hasNotifySignal())
        return {};
    return std::make_unique<QSignalSpy>(object, property.notifySignal());
}

// Records every signal that meta (a class of object's chain) declares itself;
// fired() names each one that was emitted, once per emission, in declaration
// order.
class OwnSignalLog
{
public:
    OwnSignalLog(QObject *object, const QMetaObject &meta)
    {
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
            const QMetaMethod method = meta.method(i);
            if (method.methodType() == QMetaMethod::Signal)
                m_spies.emplace_back(method.name(), std::make_unique<QSignalSpy>(object, method));
        }
    }

    QStringList fired() const
    {
        QStringList names;
        for (const auto &[name, spy] : m_spies) {
            for (qsizetype i = 0; i < spy->count(); ++i)
                names << QString::fromLatin1(name);
        }
        return names;
    }

    void clear()
    {
        for (const auto &entry : m_spies)
            entry.second->clear();
    }

private:
    std::vector<std::pair<QByteArray, std::unique_ptr<QSignalSpy>>> m_spies;
};
