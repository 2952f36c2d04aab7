#include "evidencereport/socialmetadatafields.h"

#include <QSet>
#include <QtTest>

namespace {

QJsonArray provenance(const int count)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject{{"kind", "script"}, {"scriptIndex", i}, {"unknown", "drop"}});
    return list;
}

QJsonObject normalizeTarget(const QString &key, const QJsonObject &field)
{
    return SocialMetadataFields::normalize(SocialMetadataFields::targetFields(),
                                           QJsonObject{{key, field}});
}

} // namespace

class TestSocialMetadataFields : public QObject
{
    Q_OBJECT

private slots:
    void tablesHaveTheirRows();
    void fieldSelection_data();
    void fieldSelection();
    void candidatesAndProvenanceAreBounded();
    void longTextsAreCut();
    void statusLimitsDifferForCandidates();
    void scalarText_data();
    void scalarText();
    void provenanceKeepsKnownMembers();
};

void TestSocialMetadataFields::tablesHaveTheirRows()
{
    QCOMPARE(SocialMetadataFields::targetFields().size(), 84);
    QCOMPARE(SocialMetadataFields::reactionFields().size(), 3);
    QCOMPARE(SocialMetadataFields::profileDetailFields().size(), 2);
    QSet<QString> keys;
    int media = 0;
    for (const SocialMetadataField &field : SocialMetadataFields::targetFields()) {
        keys.insert(QString::fromLatin1(field.key));
        media += SocialMetadataFields::isMediaField(QString::fromLatin1(field.key)) ? 1 : 0;
    }
    QCOMPARE(keys.size(), 84);
    QCOMPARE(media, 24);
}

void TestSocialMetadataFields::fieldSelection_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonObject>("field");
    QTest::addColumn<bool>("kept");
    const QJsonObject conflictCandidate{{"status", "conflict"}, {"value", "x"}};
    QTest::newRow("found value") << "username" << QJsonObject{{"status", "found"}, {"value", "a"}}
                                 << true;
    QTest::newRow("found blank") << "username"
                                 << QJsonObject{{"status", "found"}, {"value", "   "}} << false;
    QTest::newRow("conflict raw")
        << "postText" << QJsonObject{{"status", "conflict"}, {"rawValue", "r"}} << true;
    QTest::newRow("conflict only conflicting candidates")
        << "postText"
        << QJsonObject{{"status", "conflict"},
                       {"candidates", QJsonArray{conflictCandidate, conflictCandidate}}}
        << false;
    QTest::newRow("unresolved kept candidate")
        << "likeCount"
        << QJsonObject{{"status", "unresolved"},
                       {"candidates", QJsonArray{QJsonObject{{"status", "found"},
                                                             {"rawValue", "12"}}}}}
        << true;
    QTest::newRow("status case") << "username" << QJsonObject{{"status", "Found"}, {"value", "a"}}
                                 << false;
    QTest::newRow("media key") << "videoId" << QJsonObject{{"status", "found"}, {"value", "v"}}
                               << false;
}

void TestSocialMetadataFields::fieldSelection()
{
    QFETCH(QString, key);
    QFETCH(QJsonObject, field);
    QFETCH(bool, kept);
    QCOMPARE(normalizeTarget(key, field).contains(key), kept);
}

void TestSocialMetadataFields::candidatesAndProvenanceAreBounded()
{
    QJsonArray candidates;
    for (int i = 0; i < 6; ++i)
        candidates.append(QJsonObject{{"status", "found"}, {"value", i}, {"provenance",
                                                                          provenance(i)}});
    const QJsonObject out = normalizeTarget(
        "postText", QJsonObject{{"status", "conflict"}, {"candidates", candidates},
                                {"provenance", provenance(7)}, {"fractionalDigits", 2}});
    const QJsonObject field = out.value("postText").toObject();
    QCOMPARE(field.value("candidates").toArray().size(), 4);
    QCOMPARE(field.value("omittedCandidateCount").toInt(), 2);
    QCOMPARE(field.value("provenance").toArray().size(), 4);
    QCOMPARE(field.value("omittedSourceCount").toInt(), 3);
    QCOMPARE(field.value("fractionalDigits").toInt(), 2);
    QCOMPARE(field.value("value").toString(), QString());
    QCOMPARE(field.value("candidates").toArray().at(3).toObject().value("value").toString(),
             QStringLiteral("3"));
}

void TestSocialMetadataFields::longTextsAreCut()
{
    const QString marker = SocialMetadataFields::TruncationMarker;
    const QString plain(1500, QLatin1Char('a'));
    QCOMPARE(SocialMetadataFields::truncateText(plain, 1024), plain.left(1024) + marker);
    QString paired = QString(1023, QLatin1Char('b')) + QString::fromUtf8("\xF0\x9F\x98\x80")
                     + QString(100, QLatin1Char('c'));
    QCOMPARE(SocialMetadataFields::truncateText(paired, 1024), paired.left(1023) + marker);
    const QString raw(12000, QLatin1Char('r'));
    const QJsonObject field =
        normalizeTarget("postText", QJsonObject{{"status", "conflict"}, {"rawValue", raw}})
            .value("postText")
            .toObject();
    QCOMPARE(field.value("rawValue").toString(), raw.left(128) + marker);
    QVERIFY(!field.contains("candidates"));
}

void TestSocialMetadataFields::statusLimitsDifferForCandidates()
{
    const QString status = QStringLiteral("found") + QString(65, QLatin1Char('s'));
    const QJsonObject candidate{{"status", "found"}, {"value", "x"}};
    QJsonObject normalized = SocialMetadataFields::normalize(
        SocialMetadataFields::reactionFields(),
        QJsonObject{{"name", QJsonObject{{"status", "unresolved"},
                                         {"candidates", QJsonArray{candidate}}}}});
    QVERIFY(normalized.contains("name"));
    QCOMPARE(SocialMetadataFields::truncate(status, 64).size(),
             64 + SocialMetadataFields::TruncationMarker.size());
    QCOMPARE(SocialMetadataFields::truncateText(status, 128), status);
}

void TestSocialMetadataFields::scalarText_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("true") << QJsonValue(true) << "true";
    QTest::newRow("integer") << QJsonValue(42) << "42";
    QTest::newRow("negative") << QJsonValue(-7) << "-7";
    QTest::newRow("fraction") << QJsonValue(1.5) << "";
    QTest::newRow("huge") << QJsonValue(1e19) << "";
    QTest::newRow("string") << QJsonValue("x y") << "x y";
    QTest::newRow("null") << QJsonValue() << "";
    QTest::newRow("array") << QJsonValue(QJsonArray{1}) << "";
}

void TestSocialMetadataFields::scalarText()
{
    QFETCH(QJsonValue, value);
    QFETCH(QString, text);
    QCOMPARE(SocialMetadataFields::scalarText(value), text);
}

void TestSocialMetadataFields::provenanceKeepsKnownMembers()
{
    QJsonArray path;
    for (int i = 0; i < 70; ++i)
        path.append(i % 2 ? QJsonValue(QString(300, QLatin1Char('p'))) : QJsonValue(i));
    path.append(QJsonValue(true));
    const QJsonArray compact = SocialMetadataFields::compactProvenance(QJsonArray{QJsonObject{
        {"kind", "url"}, {"sourceUrl", QString(600, QLatin1Char('u'))}, {"scriptIndex", 3},
        {"segmentIndex", "not a number"}, {"jsonPath", path}, {"secret", "x"}}});
    const QJsonObject entry = compact.at(0).toObject();
    QCOMPARE(entry.value("kind").toString(), QStringLiteral("url"));
    QCOMPARE(entry.value("sourceUrl").toString().size(),
             512 + SocialMetadataFields::TruncationMarker.size());
    QCOMPARE(entry.value("scriptIndex").toInt(), 3);
    QVERIFY(!entry.contains("segmentIndex"));
    QVERIFY(!entry.contains("secret"));
    QCOMPARE(entry.value("jsonPath").toArray().size(), 64);
}

QTEST_GUILESS_MAIN(TestSocialMetadataFields)
#include "tst_socialmetadatafields.moc"
