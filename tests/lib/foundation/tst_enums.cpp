/*
 * Checks the enumerations of Enums through Qt's meta-object system, which turns values into key
 * names and finds types by name. The tests rest on initTestCase(), which Qt Test runs once before
 * them and which sets the library up. Key texts, key counts and declaration order are pinned, so
 * adding, renaming or moving a key there shows up here.
 */
#include "foundation/enums.h"
#include "norvalib.h"

#include <QMetaEnum>
#include <QTest>
#include <QVariant>

class TestEnums : public QObject
{
    Q_OBJECT

private:
    // An unknown name gives index -1, and enumerator() then returns an invalid QMetaEnum, which is
    // why everyEnumerationIsRegistered() checks isValid() before it counts keys.
    static QMetaEnum enumerator(const char *name)
    {
        const QMetaObject &mo = Enums::staticMetaObject;
        return mo.enumerator(mo.indexOfEnumerator(name));
    }

private slots:
    void initTestCase() { QCOMPARE(initializeLibrary(), 1); }

    void keyText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("enviromental spelt as declared")
            << QVariant::fromValue(Enums::EventType::Enviromental) << "Enviromental";
        QTest::newRow("negative evidence type")
            << QVariant::fromValue(Enums::EvidenceType::UA) << "UA";
        QTest::newRow("download as part of evidence")
            << QVariant::fromValue(Enums::EvidenceType::FileDownloadAsPartOfEvidence)
            << "FileDownloadAsPartOfEvidence";
        QTest::newRow("telemetry login")
            << QVariant::fromValue(Enums::TelemetryActionTypes::Login) << "Login";
        QTest::newRow("telemetry logout")
            << QVariant::fromValue(Enums::TelemetryActionTypes::Logout) << "Logout";
        QTest::newRow("unscoped content type")
            << QVariant::fromValue(Enums::RegexText) << "RegexText";
        // No key has the value 22, so the text is empty rather than the number.
        QTest::newRow("number that is no key")
            << QVariant::fromValue(static_cast<Enums::EvidenceType>(22)) << "";
    }

    void keyText()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        // QVariant finds the key name through the meta-type of the enumeration it holds.
        QCOMPARE(value.toString(), text);
    }

    void evidenceTypeKeysKeepDeclarationOrder()
    {
        const QMetaEnum e = enumerator("EvidenceType");
        QCOMPARE(e.keyCount(), 24);
        const QStringList firstKeys = {"UA", "Unknown", "Screenshot", "Regionshot", "Pageshot"};
        for (int i = 0; i < firstKeys.size(); ++i)
            QCOMPARE(QString::fromLatin1(e.key(i)), firstKeys.at(i));
        // key() and value() take a position in the declaration, not an enumeration value: position
        // 3 is "Regionshot", whose value is 19. With 24 keys the last position is 23.
        QCOMPARE(e.value(3), 19);
        QCOMPARE(QString::fromLatin1(e.key(23)), QStringLiteral("Mail"));
    }

    void everyEnumerationIsRegistered_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("keys");
        QTest::newRow("ContentTypes") << "ContentTypes" << 7;
        QTest::newRow("BookmarkletTypes") << "BookmarkletTypes" << 2;
        QTest::newRow("MSHTMLRequestTypes") << "MSHTMLRequestTypes" << 4;
        QTest::newRow("SideTypes") << "SideTypes" << 3;
        QTest::newRow("AppTypes") << "AppTypes" << 3;
        QTest::newRow("RegexTypes") << "RegexTypes" << 3;
        QTest::newRow("TelemetryActionTypes") << "TelemetryActionTypes" << 10;
        QTest::newRow("EventType") << "EventType" << 7;
        QTest::newRow("EvidenceType") << "EvidenceType" << 24;
        QTest::newRow("DataType") << "DataType" << 6;
    }

    void everyEnumerationIsRegistered()
    {
        QFETCH(QString, name);
        QFETCH(int, keys);
        const QMetaEnum e = enumerator(name.toLatin1().constData());
        QVERIFY(e.isValid());
        QCOMPARE(e.keyCount(), keys);
        // The lookup needs the qualified name, for example "Enums::DataType", and finds it only if
        // the type is registered by then.
        QVERIFY(QMetaType::fromName(("Enums::" + name).toLatin1()).isValid());
    }
};

QTEST_GUILESS_MAIN(TestEnums)
#include "tst_enums.moc"
