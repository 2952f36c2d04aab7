#include "foundation/objectbase.h"
#include "testfiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <memory>

namespace {
const QString Prefix = QStringLiteral("data:image/png;base64,");

QByteArray pngBytes(const QSize &size, const QColor &color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QImage decodeDataUrl(const QString &dataUrl)
{
    return QImage::fromData(QByteArray::fromBase64(dataUrl.mid(Prefix.size()).toLatin1()),
                            "PNG");
}

struct LoadedObjects
{
    QList<QVariant> list;
    ~LoadedObjects()
    {
        for (const QVariant &entry : std::as_const(list))
            delete entry.value<ObjectBase *>();
    }
    ObjectBase *at(int i) const { return list.at(i).value<ObjectBase *>(); }
};
} // namespace

class TestObjectBase : public QObject
{
    Q_OBJECT

private slots:
    void metaObjectLayout();
    void constructors();
    void resetId();
    void crcOfIdentifier();
    void textSettersCompareFirst_data();
    void textSettersCompareFirst();
    void checkedAndValues();
    void timeStamps();
    void setImageFromFileUrl();
    void setImageUnchangedOrMissing();
    void setImageEmptyClearsImage();
    void lazyBytesKeepCache();
    void nonImageBytes();
    void saveLoadRoundTrip();
    void loadUnusableFiles_data();
    void loadUnusableFiles();
    void loadMissingFile();
    void find();

private:
    QTemporaryDir m_dir;
};

// QML binds by these names; the order is the published meta-object.
void TestObjectBase::metaObjectLayout()
{
    const QMetaObject &meta = ObjectBase::staticMetaObject;
    QStringList methods;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        methods.append(QString::fromLatin1(meta.method(i).name()));
    QCOMPARE(methods, (QStringList{"checkedChanged", "idChanged", "nameChanged", "imageChanged",
                                   "timeStampChanged", "valuesChanged", "valueChanged",
                                   "targetIdChanged", "imageBase64Changed"}));
    QStringList properties;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        properties.append(QString::fromLatin1(meta.property(i).name()));
    QCOMPARE(properties, (QStringList{"id", "name", "timeStamp", "timeStampLocal", "value",
                                      "targetId", "image", "imageBase64", "values", "checked"}));
    const int timeStampLocal = meta.indexOfProperty("timeStampLocal");
    QCOMPARE(meta.property(timeStampLocal).notifySignal().name(),
             QByteArray("timeStampChanged"));
}

void TestObjectBase::constructors()
{
    QObject parent;
    ObjectBase fresh(&parent);
    QCOMPARE(fresh.parent(), &parent);
    QCOMPARE(fresh.id().size(), 38);
    QVERIFY(fresh.id().startsWith(QLatin1Char('{')) && fresh.id().endsWith(QLatin1Char('}')));
    QVERIFY(!QUuid::fromString(fresh.id()).isNull());
    QCOMPARE(fresh.id(), fresh.id().toLower());
    QVERIFY(ObjectBase().id() != fresh.id());
    QVERIFY(fresh.name().isEmpty() && fresh.value().isEmpty() && fresh.values().isEmpty());
    QVERIFY(!fresh.timeStampValue().isValid());
    QVERIFY(!fresh.checked());
    QVERIFY(fresh.imageByteArray().isEmpty());

    const QDateTime when(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC);
    ObjectBase named(QStringLiteral("n"), QStringLiteral("v"), when,
                     QStringLiteral("/no/such/image.png"), &parent);
    QVERIFY(named.id().isEmpty());
    QCOMPARE(named.name(), QStringLiteral("n"));
    QCOMPARE(named.value(), QStringLiteral("v"));
    QCOMPARE(named.timeStampValue(), when);
    QCOMPARE(named.image(), QStringLiteral("/no/such/image.png"));
    QVERIFY(named.imageByteArray().isEmpty());
    QVERIFY(!named.checked());
}

void TestObjectBase::resetId()
{
    ObjectBase empty{QString(), QString(), QDateTime(), QString()};
    QSignalSpy emptySpy(&empty, &ObjectBase::idChanged);
    empty.resetId();
    QVERIFY(empty.id().isEmpty());
    QCOMPARE(emptySpy.count(), 0);

    ObjectBase object;
    const QString before = object.id();
    QSignalSpy spy(&object, &ObjectBase::idChanged);
    object.resetId();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(object.id().size(), 38);
    QVERIFY(object.id() != before);
}

void TestObjectBase::crcOfIdentifier()
{
    ObjectBase object;
    object.setId(QStringLiteral("abc"));
    QCOMPARE(object.crc(), QStringLiteral("352441c2"));
}

void TestObjectBase::textSettersCompareFirst_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::newRow("id") << QByteArray("id");
    QTest::newRow("name") << QByteArray("name");
    QTest::newRow("value") << QByteArray("value");
    QTest::newRow("targetId") << QByteArray("targetId");
    QTest::newRow("imageBase64") << QByteArray("imageBase64");
}

// Through the meta-object, as QML sets them: every text property notifies once
// per real change.
void TestObjectBase::textSettersCompareFirst()
{
    QFETCH(QByteArray, property);
    ObjectBase object;
    const QMetaObject *meta = object.metaObject();
    const QMetaProperty metaProperty = meta->property(meta->indexOfProperty(property));
    QVERIFY(metaProperty.hasNotifySignal());
    QSignalSpy spy(&object, metaProperty.notifySignal());

    QVERIFY(object.setProperty(property, QStringLiteral("first")));
    QCOMPARE(spy.count(), 1);
    QVERIFY(object.setProperty(property, QStringLiteral("first")));
    QCOMPARE(spy.count(), 1);
    QVERIFY(object.setProperty(property, QStringLiteral("second")));
    QCOMPARE(spy.count(), 2);
}

void TestObjectBase::checkedAndValues()
{
    ObjectBase object;
    QSignalSpy checkedSpy(&object, &ObjectBase::checkedChanged);
    object.setChecked(false);
    QCOMPARE(checkedSpy.count(), 0);
    object.setChecked(true);
    object.setChecked(true);
    QCOMPARE(checkedSpy.count(), 1);
    QVERIFY(object.checked());

    QSignalSpy valuesSpy(&object, &ObjectBase::valuesChanged);
    object.setValues({QStringLiteral("a"), QStringLiteral("b")});
    object.setValues({QStringLiteral("a"), QStringLiteral("b")});
    QCOMPARE(valuesSpy.count(), 1);
    object.setValues({QStringLiteral("a"), QStringLiteral("c")});
    QCOMPARE(valuesSpy.count(), 2);
    object.setValues({QStringLiteral("a")});
    QCOMPARE(valuesSpy.count(), 3);
    QCOMPARE(object.values(), QStringList{QStringLiteral("a")});
}

void TestObjectBase::timeStamps()
{
    ObjectBase object;
    QSignalSpy spy(&object, &ObjectBase::timeStampChanged);
    const QDateTime when(QDate(2024, 1, 2), QTime(3, 4, 5, 6), Qt::UTC);
    object.setTimeStampFromDateTime(when);
    object.setTimeStampFromDateTime(when);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(object.timeStamp(), QStringLiteral("2024-01-02 03:04:05.006"));
    QCOMPARE(object.timeStampLocal(),
             when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));

    QVERIFY(object.setProperty("timeStamp", QStringLiteral("2000-01-01 00:00:00.000")));
    object.setTimeStampLocal(QStringLiteral("anything"));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(object.timeStampValue(), when);
}

void TestObjectBase::setImageFromFileUrl()
{
    const QString path = m_dir.filePath(QStringLiteral("red.png"));
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(path, "PNG"));

    ObjectBase object;
    QSignalSpy imageSpy(&object, &ObjectBase::imageChanged);
    QSignalSpy base64Spy(&object, &ObjectBase::imageBase64Changed);
    object.setImage(QStringLiteral("file://") + path);

    QVERIFY(QDir::isAbsolutePath(path));
    QCOMPARE(object.image(), path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(object.imageByteArray(), file.readAll());
    QCOMPARE(imageSpy.count(), 1);
    QCOMPARE(base64Spy.count(), 1);
    QVERIFY(object.imageBase64().startsWith(Prefix));
    const QImage decoded = decodeDataUrl(object.imageBase64());
    QCOMPARE(decoded.size(), QSize(4, 3));
    QCOMPARE(decoded.pixelColor(0, 0), QColor(Qt::red));
}

void TestObjectBase::setImageUnchangedOrMissing()
{
    const QString path = m_dir.filePath(QStringLiteral("blue.png"));
    QVERIFY(writeFile(path, pngBytes(QSize(2, 2), Qt::blue)));
    ObjectBase object;
    object.setImage(path);
    const QByteArray loaded = object.imageByteArray();
    const QString cache = object.imageBase64();
    QVERIFY(!loaded.isEmpty());

    QSignalSpy imageSpy(&object, &ObjectBase::imageChanged);
    QSignalSpy base64Spy(&object, &ObjectBase::imageBase64Changed);
    object.setImage(path);
    QCOMPARE(imageSpy.count(), 0);

    object.setImage(m_dir.filePath(QStringLiteral("missing.png")));
    QCOMPARE(imageSpy.count(), 1);
    QCOMPARE(base64Spy.count(), 0);
    QCOMPARE(object.image(), m_dir.filePath(QStringLiteral("missing.png")));
    QCOMPARE(object.imageByteArray(), loaded);
    QCOMPARE(object.imageBase64(), cache);

    // A folder is no image file: the bytes stay as well.
    object.setImage(m_dir.path());
    QCOMPARE(imageSpy.count(), 2);
    QCOMPARE(object.imageByteArray(), loaded);
}

void TestObjectBase::setImageEmptyClearsImage()
{
    const QString path = m_dir.filePath(QStringLiteral("green.png"));
    QVERIFY(writeFile(path, pngBytes(QSize(2, 2), Qt::green)));
    ObjectBase object;
    object.setImage(path);
    QVERIFY(!object.imageBase64().isEmpty());

    QSignalSpy imageSpy(&object, &ObjectBase::imageChanged);
    QSignalSpy base64Spy(&object, &ObjectBase::imageBase64Changed);
    object.setImage(QString());
    QCOMPARE(imageSpy.count(), 1);
    QCOMPARE(base64Spy.count(), 1);
    QVERIFY(object.image().isEmpty());
    QVERIFY(object.imageByteArray().isEmpty());
    QCOMPARE(object.imageBase64(), QString());
}

void TestObjectBase::lazyBytesKeepCache()
{
    ObjectBase object;
    object.setImageByteArray(pngBytes(QSize(1, 1), Qt::red));
    const QString redCache = object.imageBase64();

    QSignalSpy base64Spy(&object, &ObjectBase::imageBase64Changed);
    const QByteArray blue = pngBytes(QSize(5, 5), Qt::blue);
    object.setImageByteArrayLazy(blue);
    QCOMPARE(object.imageByteArray(), blue);
    QCOMPARE(object.imageBase64(), redCache);
    QCOMPARE(base64Spy.count(), 0);

    // With an empty cache the reader computes it from the lazy bytes, silently.
    object.setImageBase64(QString());
    QCOMPARE(base64Spy.count(), 1);
    QCOMPARE(decodeDataUrl(object.imageBase64()).size(), QSize(5, 5));
    QCOMPARE(base64Spy.count(), 1);
}

void TestObjectBase::nonImageBytes()
{
    ObjectBase object;
    QSignalSpy base64Spy(&object, &ObjectBase::imageBase64Changed);
    object.setImageByteArray(QByteArrayLiteral("not an image at all"));
    QCOMPARE(base64Spy.count(), 0);
    QCOMPARE(object.imageByteArray(), QByteArrayLiteral("not an image at all"));
    QCOMPARE(object.imageBase64(), Prefix);
}

void TestObjectBase::saveLoadRoundTrip()
{
    const QString imagePath = m_dir.filePath(QStringLiteral("round.png"));
    QVERIFY(writeFile(imagePath, pngBytes(QSize(3, 3), Qt::yellow)));

    ObjectBase original;
    original.setName(QStringLiteral("Proxy \"one\""));
    original.setValue(QStringLiteral("socks5://h:1"));
    original.setTargetId(QStringLiteral("target"));
    original.setChecked(true);
    original.setValues({QStringLiteral("x")});
    const QJsonObject saved = original.Save();
    QCOMPARE(saved.keys(), (QStringList{QStringLiteral("id"), QStringLiteral("name"),
                                        QStringLiteral("value")}));

    QJsonObject withImage{{QStringLiteral("name"), QStringLiteral("pictured")},
                          {QStringLiteral("image"), imagePath}};
    const QJsonArray data{saved, withImage, 42};
    const QString path = m_dir.filePath(QStringLiteral("objects.json"));
    QVERIFY(writeFile(path, QJsonDocument(QJsonObject{{QStringLiteral("data"), data}}).toJson()));

    LoadedObjects loaded{ObjectBase::load(path)};
    QCOMPARE(loaded.list.size(), 3);
    const ObjectBase *first = loaded.at(0);
    QVERIFY(first && !first->parent());
    QCOMPARE(first->name(), original.name());
    QCOMPARE(first->value(), original.value());
    QCOMPARE(first->id(), original.id());
    QVERIFY(first->targetId().isEmpty() && !first->checked() && first->values().isEmpty());

    const ObjectBase *second = loaded.at(1);
    QVERIFY(second->id().isEmpty());
    QCOMPARE(second->image(), imagePath);
    QCOMPARE(decodeDataUrl(second->imageBase64()).size(), QSize(3, 3));

    const ObjectBase *third = loaded.at(2);
    QVERIFY(third->id().isEmpty() && third->name().isEmpty() && third->value().isEmpty());
}

void TestObjectBase::loadUnusableFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("malformed") << QByteArray("{\"data\": [ {\"name\": ");
    QTest::newRow("data not an array") << QByteArray("{\"data\": {\"name\": \"x\"}}");
    QTest::newRow("no data member") << QByteArray("{\"items\": [{\"name\": \"x\"}]}");
    QTest::newRow("top-level array") << QByteArray("[{\"name\": \"x\"}]");
    QTest::newRow("empty file") << QByteArray();
}

void TestObjectBase::loadUnusableFiles()
{
    QFETCH(QByteArray, content);
    const QString path = m_dir.filePath(QStringLiteral("unusable.json"));
    QVERIFY(writeFile(path, content));
    QVERIFY(ObjectBase::load(path).isEmpty());
}

void TestObjectBase::loadMissingFile()
{
    const QString path = m_dir.filePath(QStringLiteral("absent.json"));
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression(QStringLiteral("Couldn't find file ")));
    QVERIFY(ObjectBase::load(path).isEmpty());
}

void TestObjectBase::find()
{
    ObjectBase blank{QString(), QString(), QDateTime(), QString()};
    ObjectBase first;
    ObjectBase twin;
    first.setId(QStringLiteral("same"));
    twin.setId(QStringLiteral("same"));
    const QList<QVariant> list{QVariant::fromValue(&blank), QVariant::fromValue(&first),
                               QVariant::fromValue(&twin)};

    QVERIFY(!ObjectBase::find(list, QString()).isValid());
    QVERIFY(!ObjectBase::find(list, QStringLiteral("other")).isValid());
    QVERIFY(!ObjectBase::find(list, QStringLiteral("SAME")).isValid());
    QCOMPARE(ObjectBase::find(list, QStringLiteral("same")).value<ObjectBase *>(), &first);
}

QTEST_MAIN(TestObjectBase)
#include "tst_objectbase.moc"
