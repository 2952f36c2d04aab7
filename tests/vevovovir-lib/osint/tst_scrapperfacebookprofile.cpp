#include "logcapture.h"
#include "scrapperprobe.h"
#include "testfiles.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

// The target's profile page, parsed into the two files beside the evidence,
// and the names those files and the evidence identifier are made from.
class tst_ScrapperFacebookProfile : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void profileFiles_data();
    void profileFiles();
    void laterProfileReplacesFiles();
    void noOutputBaseWritesNothing();
    void fileNames();
    void prefix_data();
    void prefix();

private:
    QString base() const { return m_dir->filePath(QStringLiteral("E-20260101T101010UTC")); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

QString fixture(const QString &name)
{
    return QString::fromUtf8(readFile(QStringLiteral(TESTDATA_DIR "/facebook/") + name));
}

} // namespace

void tst_ScrapperFacebookProfile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_ScrapperFacebookProfile::profileFiles_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("groupId");
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("userVanity");
    QTest::addColumn<bool>("unavailable");

    QTest::newRow("person") << fixture(QStringLiteral("profile-person.html"))
                            << QStringLiteral("Anna Target") << QString()
                            << QStringLiteral("100004") << QStringLiteral("anna.target") << false;
    // The display-name marker of a group page names someone else.
    QTest::newRow("group") << fixture(QStringLiteral("profile-group.html"))
                           << QStringLiteral("Garden Club Oslo") << QStringLiteral("5550001")
                           << QString() << QString() << false;
    QTest::newRow("title only") << QStringLiteral("<html><title>Page Name</title>{\"userID\":\"7\"}")
                                << QStringLiteral("Page Name") << QString() << QStringLiteral("7")
                                << QString() << false;
    // Taken as the page has it: escapes stay.
    QTest::newRow("escaped vanity") << QStringLiteral("{\"userVanity\":\"a\\u00e9b\",\"x\":1}")
                                    << QString() << QString() << QString()
                                    << QStringLiteral("a\\u00e9b") << false;
    QTest::newRow("truncated after marker") << QStringLiteral("<title>Cut {\"userID\":\"12")
                                            << QStringLiteral("Cut {\"userID\":\"12") << QString()
                                            << QStringLiteral("12") << QString() << false;
    QTest::newRow("no fields") << QStringLiteral("<html><body>Log in</body></html>") << QString()
                               << QString() << QString() << QString() << true;
    QTest::newRow("empty page") << QString() << QString() << QString() << QString() << QString()
                                << true;
}

void tst_ScrapperFacebookProfile::profileFiles()
{
    QFETCH(QString, html);
    QFETCH(QString, name);
    QFETCH(QString, groupId);
    QFETCH(QString, userId);
    QFETCH(QString, userVanity);
    QFETCH(bool, unavailable);

    Scrapper scrapper;
    ScrapperProbe::setOutputBase(scrapper, base());
    QSignalSpy spy(&scrapper, &Scrapper::metadataUnavailable);
    LogCapture log;
    const QString url = QStringLiteral("https://www.facebook.com/anna.target?sk=friends");
    scrapper.scrapFacebookProfile(html, url);

    QCOMPARE(QString::fromUtf8(readFile(base() + QStringLiteral(".fcb_targetprofile.txt"))), html);
    const QByteArray json = readFile(base() + QStringLiteral(".fcb_targetprofile.json"));
    QVERIFY(json.contains("\n    \"groupID\""));
    const QJsonObject expected{{"name", name}, {"groupID", groupId}, {"userID", userId},
                               {"userVanity", userVanity}, {"url", url}};
    QCOMPARE(QJsonDocument::fromJson(json).object(), expected);

    const auto flag = [](const QString &value) { return value.isEmpty() ? "false" : "true"; };
    const QString line = QStringLiteral("Hidden scraper profile parsed evidence E-20260101T101010UTC "
                                        "hasName %1 hasUserId %2 hasGroupId %3 hasUserVanity %4")
                             .arg(flag(name), flag(userId), flag(groupId), flag(userVanity));
    QVERIFY2(log.messages().contains(line), qPrintable(log.messages().join('\n')));

    QCOMPARE(spy.size(), unavailable ? 1 : 0);
    if (unavailable) {
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("E-20260101T101010UTC"));
        QCOMPARE(spy.at(0).at(1).toString(), QStringLiteral("profile_fields_not_found"));
    }
}

void tst_ScrapperFacebookProfile::laterProfileReplacesFiles()
{
    Scrapper scrapper;
    ScrapperProbe::setOutputBase(scrapper, base());
    scrapper.scrapFacebookProfile(fixture(QStringLiteral("profile-person.html")),
                                  QStringLiteral("https://www.facebook.com/anna.target"));
    const QString shorter = QStringLiteral("<title>Next</title>");
    scrapper.scrapFacebookProfile(shorter, QStringLiteral("https://www.facebook.com/next"));

    QCOMPARE(QString::fromUtf8(readFile(base() + QStringLiteral(".fcb_targetprofile.txt"))),
             shorter);
    const QJsonObject profile =
        QJsonDocument::fromJson(readFile(base() + QStringLiteral(".fcb_targetprofile.json")))
            .object();
    QCOMPARE(profile.value("name").toString(), QStringLiteral("Next"));
    QCOMPARE(profile.value("userID").toString(), QString());
}

void tst_ScrapperFacebookProfile::noOutputBaseWritesNothing()
{
    Scrapper scrapper;
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    QTest::ignoreMessage(QtWarningMsg, "Scrapper::scrapFacebookProfile no output base");
    scrapper.scrapFacebookProfile(fixture(QStringLiteral("profile-person.html")), QString());
    QVERIFY(QDir::setCurrent(previous));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

void tst_ScrapperFacebookProfile::fileNames()
{
    QCOMPARE(ScrapperProbe::profileInfoFile(QStringLiteral("/e/E-1UTC")),
             QStringLiteral("/e/E-1UTC.fcb_targetprofile.json"));
    QCOMPARE(ScrapperProbe::profileSourceFile(QStringLiteral("/e/E-1UTC")),
             QStringLiteral("/e/E-1UTC.fcb_targetprofile.txt"));
}

void tst_ScrapperFacebookProfile::prefix_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    QTest::newRow("list file") << QStringLiteral("/cases/c1/E-20260101T101010UTC.fcb_likes.csv")
                               << QStringLiteral("/cases/c1/E-20260101T101010UTC");
    QTest::newRow("last UTC") << QStringLiteral("/UTC/E-20260101T101010UTC.txt")
                              << QStringLiteral("/UTC/E-20260101T101010UTC");
    QTest::newRow("no UTC") << QStringLiteral("/cases/file.csv") << QStringLiteral("/c");
    QTest::newRow("short") << QStringLiteral("x") << QStringLiteral("x");
    QTest::newRow("empty") << QString() << QString();
}

void tst_ScrapperFacebookProfile::prefix()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(ScrapperProbe::prefix(path), expected);
}

QTEST_GUILESS_MAIN(tst_ScrapperFacebookProfile)
#include "tst_scrapperfacebookprofile.moc"
