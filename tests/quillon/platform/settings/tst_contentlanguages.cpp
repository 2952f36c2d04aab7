/*
 * Walks the list from ContentLanguages::all() once, checking codes, names and order entry by
 * entry, and then looks for three known entries.
 */
#include "platform/settings/contentlanguages.h"

#include <QSet>
#include <QTest>
#include <QVariantMap>

class TestContentLanguages : public QObject
{
    Q_OBJECT

private slots:
    void listsEachCodeOnceByName();
};

void TestContentLanguages::listsEachCodeOnceByName()
{
    const QVariantList languages = ContentLanguages::all();

    QSet<QString> codes;
    QString previous;
    for (const QVariant &value : languages) {
        const QVariantMap entry = value.toMap();
        const QString code = entry.value("code").toString();
        const QString name = entry.value("name").toString();
        QVERIFY2(!code.isEmpty() && !codes.contains(code), qPrintable(code));
        codes.insert(code);
        // QLocale names its neutral locale "C" and joins language and territory with an
        // underscore, as in de_AT; the list must use de-AT.
        QVERIFY2(code != "C" && !code.contains('_'), qPrintable(code));
        QVERIFY2(name.endsWith(" (" + code + ")"), qPrintable(name));
        // The strict comparison also refuses equal names. previous is empty only at the first
        // entry, because the suffix check above rules out empty names.
        QVERIFY2(previous.isEmpty() || QString::localeAwareCompare(previous, name) < 0,
                 qPrintable(previous + " before " + name));
        previous = name;
    }
    QVERIFY(languages.contains(QVariantMap({{"name", "English (en)"}, {"code", "en"}})));
    QVERIFY(languages.contains(QVariantMap({{"name", "German (de-AT)"}, {"code", "de-AT"}})));
    QVERIFY(languages.contains(
        QVariantMap({{"name", "Chinese (zh-TW)"}, {"code", "zh-TW"}})));
}

QTEST_GUILESS_MAIN(TestContentLanguages)

#include "tst_contentlanguages.moc"
