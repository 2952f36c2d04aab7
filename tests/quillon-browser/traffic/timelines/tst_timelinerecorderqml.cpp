#include "traffic/timelines/cookietimelinerecorder.h"
#include "traffic/timelines/tlscertificatetimelinerecorder.h"

#include "opensslcertificates.h"

#include <QMetaEnum>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// What QML sees of both timeline recorders: their meta-object interface in its fixed
// order, their roles, and a document that binds every property and every row role.
class tst_TimelineRecorderQml : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void methodsInIndexOrder_data();
    void methodsInIndexOrder();
    void propertiesInIndexOrder_data();
    void propertiesInIndexOrder();
    void roleEnumeratorsByName_data();
    void roleEnumeratorsByName();
    void roleNames_data();
    void roleNames();
    void documentBindsEveryProperty();
    void delegateBindsEveryRole();

private:
    std::unique_ptr<QObject> createDocument(const QByteArray &qml);
    TlsCertificateObservation observation() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    OpenSslCertificates::Chain m_chain;
    std::unique_ptr<TlsCertificateTimelineRecorder> m_tls;
    std::unique_ptr<CookieTimelineRecorder> m_cookies;
    std::unique_ptr<QQmlEngine> m_engine;
};

namespace {

// "name|kind" with kind "signal" or "method", the signature as moc writes it.
using Methods = QStringList;
// "name|type|notify signal" or "name|type|CONSTANT".
using Properties = QStringList;

const QStringList TlsRoleNames = {
    "sequence",   "eventType",    "profileId",  "observedAtUtc", "url",
    "host",       "port",         "tlsProtocol", "leafSubject",  "leafIssuer",
    "leafSha256", "validFromUtc", "validToUtc", "chainLength",   "certificateStatus",
    "certificateHasError", "evidenceRecordJson"};

const QStringList CookieRoleNames = {
    "sequence", "eventType", "profileId", "observedAtUtc", "name", "value", "domain", "path",
    "expiresUtc", "sessionCookie", "secure", "httpOnly", "sameSite", "previousValue", "details",
    "changeCause", "priority", "sourceScheme", "sourcePort", "sourceType", "partitioned",
    "partitionKey", "partitionKeyOpaque", "partitionKeyCrossSiteAncestor", "partitionKeyNonce",
    "partitionKeyFromScript", "creationUtc", "lastAccessUtc", "lastUpdateUtc", "equivalenceKey",
    "strictUniqueKey", "effectiveSecure", "persistent", "domainCookie", "hostCookie",
    "creationTimeMicroseconds", "expirationTimeMicroseconds", "lastAccessTimeMicroseconds",
    "lastUpdateTimeMicroseconds", "partitionKeyTopLevelSite", "partitionKeySiteDebugString",
    "partitionKeyHasNonce", "partitionKeySerializable", "partitionKeyForbidsUnpartitionedAccess",
    "metadataFidelity", "pathBase64", "evidenceRecordJson"};

const QMetaObject *metaObjectNamed(const QString &name)
{
    return name == QLatin1String("tls") ? &TlsCertificateTimelineRecorder::staticMetaObject
                                        : &CookieTimelineRecorder::staticMetaObject;
}

QString describe(const QMetaMethod &method)
{
    const char *kind = method.methodType() == QMetaMethod::Signal ? "signal" : "method";
    return QString::fromLatin1(method.methodSignature()) + '|' + kind;
}

QString describe(const QMetaProperty &property)
{
    const QString change = property.isConstant()
                               ? QStringLiteral("CONSTANT")
                               : QString::fromLatin1(property.notifySignal().name());
    return QStringLiteral("%1|%2|%3").arg(property.name(), property.typeName(), change);
}

} // namespace

void tst_TimelineRecorderQml::initTestCase()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    OpenSslCertificates openssl(m_dir->path());
    m_chain = openssl.chain(QStringLiteral("qml"), QStringLiteral("qml.example.test"));
    QVERIFY2(!m_chain.leaf.isNull(), qPrintable(openssl.lastError()));
    m_tls = std::make_unique<TlsCertificateTimelineRecorder>(
        m_dir->filePath(QStringLiteral("A-Certificates.sqlite")), nullptr, 10);
    m_cookies = std::make_unique<CookieTimelineRecorder>(
        m_dir->filePath(QStringLiteral("A-Cookies.sqlite")), nullptr, 10);
    m_engine = std::make_unique<QQmlEngine>();
    m_engine->rootContext()->setContextProperty(QStringLiteral("tlsCertificateTimeline"),
                                                m_tls.get());
    m_engine->rootContext()->setContextProperty(QStringLiteral("cookieTimeline"),
                                                m_cookies.get());
}

void tst_TimelineRecorderQml::methodsInIndexOrder_data()
{
    QTest::addColumn<QString>("recorder");
    QTest::addColumn<Methods>("methods");
    QTest::newRow("tls") << "tls"
                         << Methods{"countsChanged()|signal",
                                    "hostsChanged()|signal",
                                    "statusChanged()|signal",
                                    "lastErrorChanged()|signal",
                                    "writeError(QString)|signal",
                                    "finalizationReported()|signal",
                                    "recordObservation(TlsCertificateObservation)|method",
                                    "clearView()|method",
                                    "finalize()|method"};
    QTest::newRow("cookie") << "cookie"
                            << Methods{
                                   "countsChanged()|signal",         "domainsChanged()|signal",
                                   "snapshotStatusChanged()|signal", "statusChanged()|signal",
                                   "lastErrorChanged()|signal",      "writeError(QString)|signal",
                                   "finalizationReported()|signal",  "clearView()|method"};
}

void tst_TimelineRecorderQml::methodsInIndexOrder()
{
    QFETCH(QString, recorder);
    QFETCH(Methods, methods);
    const QMetaObject *meta = metaObjectNamed(recorder);
    Methods found;
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
        found << describe(meta->method(i));
    QCOMPARE(found, methods);
    const QMetaMethod writeError = meta->method(meta->indexOfSignal("writeError(QString)"));
    QCOMPARE(writeError.parameterNames(), QList<QByteArray>{"message"});
}

void tst_TimelineRecorderQml::propertiesInIndexOrder_data()
{
    QTest::addColumn<QString>("recorder");
    QTest::addColumn<Properties>("properties");
    QTest::newRow("tls") << "tls"
                         << Properties{"totalObservationCount|qulonglong|countsChanged",
                                       "firstObservedCount|qulonglong|countsChanged",
                                       "reobservedCount|qulonglong|countsChanged",
                                       "changedCount|qulonglong|countsChanged",
                                       "hosts|QStringList|hostsChanged",
                                       "sqliteOutputPath|QString|CONSTANT",
                                       "status|QString|statusChanged",
                                       "lastError|QString|lastErrorChanged",
                                       "sqliteStatus|QString|statusChanged",
                                       "sqliteLastError|QString|lastErrorChanged"};
    QTest::newRow("cookie") << "cookie"
                            << Properties{"totalEventCount|qulonglong|countsChanged",
                                          "addedCount|qulonglong|countsChanged",
                                          "updatedCount|qulonglong|countsChanged",
                                          "removedCount|qulonglong|countsChanged",
                                          "unchangedCount|qulonglong|countsChanged",
                                          "existingCount|qulonglong|countsChanged",
                                          "domains|QStringList|domainsChanged",
                                          "sqliteOutputPath|QString|CONSTANT",
                                          "captureFidelity|QString|CONSTANT",
                                          "snapshotStatus|QString|snapshotStatusChanged",
                                          "status|QString|statusChanged",
                                          "lastError|QString|lastErrorChanged"};
}

void tst_TimelineRecorderQml::propertiesInIndexOrder()
{
    QFETCH(QString, recorder);
    QFETCH(Properties, properties);
    const QMetaObject *meta = metaObjectNamed(recorder);
    Properties found;
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        found << describe(property);
        QVERIFY2(property.isReadable() && !property.isWritable() && !property.isResettable(),
                 property.name());
        QVERIFY2(property.isDesignable() && property.isScriptable() && property.isStored(),
                 property.name());
    }
    QCOMPARE(found, properties);
}

void tst_TimelineRecorderQml::roleEnumeratorsByName_data()
{
    QTest::addColumn<QString>("recorder");
    QTest::addColumn<QStringList>("roleNames");
    QTest::newRow("tls") << "tls" << TlsRoleNames;
    QTest::newRow("cookie") << "cookie" << CookieRoleNames;
}

void tst_TimelineRecorderQml::roleEnumeratorsByName()
{
    QFETCH(QString, recorder);
    QFETCH(QStringList, roleNames);
    const QMetaObject *meta = metaObjectNamed(recorder);
    const QMetaEnum roles = meta->enumerator(meta->indexOfEnumerator("Role"));
    QVERIFY(roles.isValid());
    QCOMPARE(roles.keyCount(), roleNames.size());
    for (int i = 0; i < roleNames.size(); ++i) {
        QString enumerator = roleNames.at(i) + QStringLiteral("Role");
        enumerator[0] = enumerator.at(0).toUpper();
        QCOMPARE(roles.keyToValue(enumerator.toLatin1()), 257 + i);
        QCOMPARE(QString::fromLatin1(roles.valueToKey(257 + i)), enumerator);
    }
    QCOMPARE(roles.keyToValue("EvidenceRecordJsonRole"), recorder == "tls" ? 273 : 303);
}

void tst_TimelineRecorderQml::roleNames_data()
{
    roleEnumeratorsByName_data();
}

void tst_TimelineRecorderQml::roleNames()
{
    QFETCH(QString, recorder);
    QFETCH(QStringList, roleNames);
    const QAbstractItemModel *model = recorder == QLatin1String("tls")
                                          ? static_cast<QAbstractItemModel *>(m_tls.get())
                                          : m_cookies.get();
    QHash<int, QByteArray> expected;
    for (int i = 0; i < roleNames.size(); ++i)
        expected.insert(257 + i, roleNames.at(i).toLatin1());
    QCOMPARE(model->roleNames(), expected);
}

std::unique_ptr<QObject> tst_TimelineRecorderQml::createDocument(const QByteArray &qml)
{
    QQmlComponent component(m_engine.get());
    component.setData(qml, QUrl(QStringLiteral("qrc:/tst_timelinerecorderqml.qml")));
    std::unique_ptr<QObject> root(component.create());
    if (!root)
        qWarning() << component.errors();
    return root;
}

TlsCertificateObservation tst_TimelineRecorderQml::observation() const
{
    TlsCertificateObservation o;
    o.profileId = QStringLiteral("main");
    o.url = QUrl(QStringLiteral("https://qml.example.test/"));
    o.verifiedChain = m_chain.leafFirst();
    o.tlsProtocol = QStringLiteral("TLS 1.3");
    o.certificateStatus = 7u;
    return o;
}

// Last of the QML tests on the TLS recorder: it finalises it.
void tst_TimelineRecorderQml::documentBindsEveryProperty()
{
    const std::unique_ptr<QObject> root = createDocument(R"(
import QtQuick
Item {
    id: document
    property var tls: [tlsCertificateTimeline.totalObservationCount,
        tlsCertificateTimeline.firstObservedCount, tlsCertificateTimeline.reobservedCount,
        tlsCertificateTimeline.changedCount, tlsCertificateTimeline.hosts,
        tlsCertificateTimeline.sqliteOutputPath, tlsCertificateTimeline.status,
        tlsCertificateTimeline.lastError, tlsCertificateTimeline.sqliteStatus,
        tlsCertificateTimeline.sqliteLastError]
    property var cookie: [cookieTimeline.totalEventCount, cookieTimeline.addedCount,
        cookieTimeline.updatedCount, cookieTimeline.removedCount, cookieTimeline.unchangedCount,
        cookieTimeline.existingCount, cookieTimeline.domains, cookieTimeline.sqliteOutputPath,
        cookieTimeline.captureFidelity, cookieTimeline.snapshotStatus, cookieTimeline.status,
        cookieTimeline.lastError]
    property string statesOnStatus
    property string statesOnError
    property string message
    function states() {
        return [tlsCertificateTimeline.status, tlsCertificateTimeline.sqliteStatus,
                tlsCertificateTimeline.lastError, tlsCertificateTimeline.sqliteLastError].join("|")
    }
    Connections {
        target: tlsCertificateTimeline
        function onStatusChanged() { statesOnStatus = states() }
        function onLastErrorChanged() { statesOnError = states() }
        function onWriteError(message) { document.message = message }
    }
}
)");
    QVERIFY(root);
    const auto values = [&root](const char *name) {
        QVariantList list;
        for (const QVariant &value : root->property(name).toList())
            list << (value.canConvert<QStringList>() && value.typeId() != QMetaType::QString
                         ? QVariant(value.toStringList())
                         : value);
        return list;
    };
    QCOMPARE(values("tls").size(), 10);
    QCOMPARE(values("tls").at(0).toULongLong(), 0u);
    QCOMPARE(values("tls").at(5).toString(), m_tls->sqliteOutputPath());
    QCOMPARE(values("tls").at(6).toString(), QStringLiteral("recording"));
    const QVariantList cookie = values("cookie");
    QCOMPARE(cookie.size(), 12);
    QCOMPARE(cookie.at(7).toString(), m_cookies->sqliteOutputPath());
    QCOMPARE(cookie.at(8).toString(), m_cookies->captureFidelity());
    QCOMPARE(cookie.at(9).toString(), m_cookies->snapshotStatus());
    QCOMPARE(cookie.at(10).toString(), m_cookies->status());
    QCOMPARE(cookie.at(6).toStringList(), m_cookies->domains());

    QVERIFY(m_tls->recordObservation(observation()));
    QVERIFY(!m_tls->recordObservation(TlsCertificateObservation()));
    const QVariantList tls = values("tls");
    QCOMPARE(tls.at(0).toULongLong(), 1u);
    QCOMPARE(tls.at(1).toULongLong(), 1u);
    QCOMPARE(tls.at(4).toStringList(), QStringList{"qml.example.test"});
    QCOMPARE(tls.at(6).toString(), QStringLiteral("error"));
    QCOMPARE(tls.at(7).toString(), m_tls->lastError());
    QCOMPARE(root->property("message").toString(), m_tls->lastError());

    root->setProperty("statesOnStatus", QString());
    root->setProperty("statesOnError", QString());
    QVERIFY(m_tls->finalize());
    const QString states = QStringList{m_tls->status(), m_tls->sqliteStatus(), m_tls->lastError(),
                                       m_tls->sqliteLastError()}
                               .join('|');
    QCOMPARE(m_tls->status(), QStringLiteral("finalized"));
    QCOMPARE(root->property("statesOnStatus").toString(), states);
    QCOMPARE(root->property("statesOnError").toString(), states);
    QCOMPARE(values("tls").at(8).toString(), QStringLiteral("finalized"));
}

void tst_TimelineRecorderQml::delegateBindsEveryRole()
{
    // After documentBindsEveryProperty the recorder holds one row; run alone, this records it.
    if (m_tls->rowCount() == 0)
        QVERIFY(m_tls->recordObservation(observation()));
    QString bindings;
    for (const QString &role : TlsRoleNames)
        bindings += QStringLiteral("%1: %1, ").arg(role);
    const QByteArray qml = QStringLiteral(R"(
import QtQuick
Item {
    function rowValues(i) { return rows.itemAt(i) ? rows.itemAt(i).values : null }
    Repeater {
        id: rows
        model: tlsCertificateTimeline
        delegate: Item { property var values: ({ %1 }) }
    }
}
)")
                               .arg(bindings)
                               .toUtf8();
    const std::unique_ptr<QObject> root = createDocument(qml);
    QVERIFY(root);
    QVariant answer;
    QVERIFY(QMetaObject::invokeMethod(root.get(), "rowValues", Q_RETURN_ARG(QVariant, answer),
                                      Q_ARG(QVariant, 0)));
    const QVariantMap row = answer.toMap();
    QCOMPARE(row.size(), TlsRoleNames.size());
    const QModelIndex index = m_tls->index(0);
    for (int i = 0; i < TlsRoleNames.size(); ++i) {
        const QVariant expected = m_tls->data(index, 257 + i);
        QVERIFY2(row.value(TlsRoleNames.at(i)).toString() == expected.toString(),
                 qPrintable(TlsRoleNames.at(i)));
    }
    QCOMPARE(row.value("host").toString(), QStringLiteral("qml.example.test"));
    QCOMPARE(row.value("certificateStatus").toInt(), 7);
    QVERIFY(!answer.isNull());
    QVERIFY(QMetaObject::invokeMethod(root.get(), "rowValues", Q_RETURN_ARG(QVariant, answer),
                                      Q_ARG(QVariant, 1)));
    QVERIFY(answer.isNull() || !answer.isValid());
}

QTEST_MAIN(tst_TimelineRecorderQml)

#include "tst_timelinerecorderqml.moc"
