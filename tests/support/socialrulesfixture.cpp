#include "socialrulesfixture.h"

#include "socialmetadata/socialpostmetadata.h"

#include <QJsonDocument>
#include <QTest>

QJsonValue jsonFromText(const QString &text)
{
    if (text.isEmpty())
        return QJsonValue(QJsonValue::Undefined);
    // Wrapped, so that scalars parse as well.
    const QJsonDocument wrapped = QJsonDocument::fromJson(("[" + text + "]").toUtf8());
    if (!wrapped.isArray() || wrapped.array().size() != 1)
        qFatal("Not one JSON value: %s", qPrintable(text));
    return wrapped.array().first();
}

QJsonValue jsonReplaced(const QJsonValue &root, const QJsonArray &path, const QJsonValue &value)
{
    if (path.isEmpty())
        return value;
    const QJsonValue step = path.first();
    QJsonArray rest = path;
    rest.removeFirst();
    if (step.isString()) {
        QJsonObject object = root.toObject();
        const QJsonValue child = jsonReplaced(object.value(step.toString()), rest, value);
        if (child.isUndefined())
            object.remove(step.toString());
        else
            object.insert(step.toString(), child);
        return object;
    }
    QJsonArray array = root.toArray();
    const int index = step.toInt();
    const bool inside = index >= 0 && index < array.size();
    const QJsonValue child = jsonReplaced(inside ? array.at(index) : QJsonValue(), rest, value);
    if (!inside && !child.isUndefined())
        array.append(child);
    else if (inside && child.isUndefined())
        array.removeAt(index);
    else if (inside)
        array.replace(index, child);
    return array;
}

QJsonObject rulesAdapter(const QJsonObject &rules, const QString &name)
{
    const QJsonArray adapters = rules.value(QLatin1String("adapters")).toArray();
    for (const QJsonValue &adapter : adapters) {
        if (adapter.toObject().value(QLatin1String("name")).toString() == name)
            return adapter.toObject();
    }
    return QJsonObject();
}

QJsonObject rulesDocument(const QJsonArray &adapters)
{
    return QJsonObject{{QStringLiteral("schemaVersion"), 1},
                       {QStringLiteral("version"), QStringLiteral("1.0.0.0")},
                       {QStringLiteral("adapters"), adapters}};
}

QByteArray compactJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString rulesRefusal(const QByteArray &bytes)
{
    // Stale contents that every call must replace.
    QJsonObject rules{{QStringLiteral("stale"), true}};
    QJsonArray diagnostics{QJsonObject{{QStringLiteral("code"), QStringLiteral("stale")}}};
    const bool accepted = SocialPostMetadata::parseRules(bytes, &rules, &diagnostics);
    const QString code = diagnostics.isEmpty()
        ? QString()
        : diagnostics.first().toObject().value(QLatin1String("code")).toString();
    [&]() {
        if (accepted) {
            QVERIFY(diagnostics.isEmpty());
            QCOMPARE(rules, QJsonDocument::fromJson(bytes).object());
            return;
        }
        QCOMPARE(rules, QJsonObject());
        QCOMPARE(diagnostics.size(), 1);
        QCOMPARE(diagnostics.first().toObject().keys(), QStringList{QStringLiteral("code")});
        QVERIFY(!code.isEmpty());
    }();
    return code;
}
