/*
 * Has the panel hosts record two cookies and one certificate, copies the finished artifacts into
 * the folder of a review fixture and opens that folder with the controller. The data row decides
 * which names the copies get, so the same checks run against a plain folder and one where a second
 * pair of names holds the readable artifacts. The checks go from the models to the tabs of the
 * window and then to the state after the session has ended. Digests of the folder taken before the
 * controller opens it and again at the end show that reviewing changed nothing on disk.
 */
#include "controller/quillon.h"
#include "review/models/cookiereviewmodel.h"
#include "review/models/tlscertificatereviewmodel.h"

#include "enginebridge/cookiechangeobserver.h"

#include "cookiepanelhost.h"
#include "enginetestsupport.h"
#include "quillonfixture.h"
#include "reviewableacquisition.h"
#include "sessionloop.h"
#include "tlspanelhost.h"

#include "session/storage.h"

#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSqlDatabase>
#include <QTest>
#include <QTimer>

// The review of an acquisition whose folder holds a cookie and a certificate artifact that
// the real recorders wrote: the controller publishes the real review models, the review
// window's tabs list their records, and the end of the review closes both models and leaves
// every file as it was.
class TestQuillonReviewModels : public QObject
{
    Q_OBJECT

private slots:
    void reviewShowsAndClosesBothModels_data();
    void reviewShowsAndClosesBothModels();
};

namespace {

QQuickItem *tab(QQmlApplicationEngine *engine, const QString &name)
{
    // Searches the descendants of each root object in turn and takes the first match; a root's own
    // name is not compared.
    for (QObject *root : engine->rootObjects()) {
        if (auto *found = root->findChild<QQuickItem *>(name))
            return found;
    }
    return nullptr;
}

QStringList reviewConnections()
{
    // Connection names are registered for the whole process, so this counts the open review
    // connections whichever object holds them. The filter keeps a name that contains the text at
    // any position.
    return QSqlDatabase::connectionNames().filter(QStringLiteral("Review-"));
}

// The name a later run gives a timeline beside the first run's.
QString laterRunName(const QString &firstRunName)
{
    // The copy is needed because replace() edits the string in place. The stamp goes in front of
    // the extension: "a.sqlite" becomes "a_", the stamp, then ".sqlite".
    return QString(firstRunName)
        .replace(QStringLiteral(".sqlite"), QStringLiteral("_20261217-100000000UTC.sqlite"));
}

} // namespace

void TestQuillonReviewModels::reviewShowsAndClosesBothModels_data()
{
    QTest::addColumn<bool>("laterRun");
    QTest::newRow("one run") << false;
    // The first run's names then hold the other kind's artifact, which neither
    // model can read: the review shows the latest run's.
    QTest::newRow("after a later run") << true;
}

void TestQuillonReviewModels::reviewShowsAndClosesBothModels()
{
    QFETCH(bool, laterRun);
    CookiePanelHost cookies;
    QVERIFY(cookies.start());
    // The two cookies differ in source, name and domain, so the tab's selected record can be told
    // apart below: it has to be "pref", the one reported second.
    cookies.reportCookieChange(QStringLiteral("main"), "session", "one",
                               QStringLiteral("shop.test"), CookieChangeObserver::INSERTED);
    cookies.reportCookieChange(QStringLiteral("split"), "pref", "dark",
                               QStringLiteral("example.test"), CookieChangeObserver::INSERTED);
    // Both recorders are finalized before their files are copied, as a copy holds just what is in
    // the file at that moment.
    QVERIFY(cookies.finalize());
    TlsPanelHost certificates;
    QVERIFY(certificates.start());
    QVERIFY(certificates.observe(QStringLiteral("main"), QStringLiteral("https://a.localhost/"),
                                 QStringLiteral("alpha")));
    QVERIFY2(certificates.finalize(),
             qPrintable(certificates.recorder()->property("lastError").toString()));

    QuillonFixture fixture(QuillonFixture::Kind::Review);
    QVERIFY(fixture.isValid());
    QVERIFY(writeReviewableAcquisitionDatabase(
        fixture.databasePath(), {QString::fromLatin1(QuillonFixture::AcquisitionId)}));
    const QString cookiesName = fixture.storage()->AcquisitionCookiesDbFile();
    const QString certificatesName = fixture.storage()->AcquisitionCertificatesDbFile();
    // With a later run the stamped names get the right artifacts and the plain names get them
    // swapped: the certificate file lands under the cookie name and the other way round. A model
    // that opened the plain name would then fail the availability checks below.
    if (laterRun) {
        QVERIFY(QFile::copy(cookies.artifactPath(), laterRunName(cookiesName)));
        QVERIFY(QFile::copy(certificates.artifactPath(), laterRunName(certificatesName)));
    }
    QVERIFY(QFile::copy(laterRun ? certificates.artifactPath() : cookies.artifactPath(),
                        cookiesName));
    QVERIFY(QFile::copy(laterRun ? cookies.artifactPath() : certificates.artifactPath(),
                        certificatesName));
    // Taken after the last copy and before the controller opens, so a difference at the end can
    // come from the review alone.
    const QHash<QString, QString> before = folderDigests(fixture.acquisitionFolder());

    Quillon *quillon = fixture.open();
    QVERIFY(quillon);
    CookieReviewModel *cookieModel = quillon->cookieReviewModel();
    TlsCertificateReviewModel *tlsModel = quillon->tlsCertificateReviewModel();
    QVERIFY(cookieModel && tlsModel);
    QVERIFY2(cookieModel->available(), qPrintable(cookieModel->errorString()));
    QVERIFY2(tlsModel->available(), qPrintable(tlsModel->error()));
    QCOMPARE(cookieModel->count(), 2);
    QCOMPARE(tlsModel->count(), 1);
    // One connection for each of the two models.
    QCOMPARE(reviewConnections().size(), 2);

    QQuickItem *cookieTab = tab(fixture.engine(), QStringLiteral("cookieReview"));
    QQuickItem *tlsTab = tab(fixture.engine(), QStringLiteral("tlsCertificateReview"));
    QVERIFY(cookieTab && tlsTab);
    // The selection may arrive after the event loop has turned, hence the retrying check; the
    // details are read once it is there.
    QTRY_VERIFY(cookieTab->property("hasSelection").toBool());
    QTRY_VERIFY(tlsTab->property("hasSelection").toBool());
    QCOMPARE(cookieTab->property("selectedRecord").toMap().value("cookieName").toString(),
             QStringLiteral("pref"));
    QCOMPARE(tlsTab->property("selectedRecord").toMap().value("host").toString(),
             QStringLiteral("a.localhost"));
    QVERIFY(cookieTab->property("selectedDetailText").toString().contains(
        QStringLiteral("pref")));
    // mkpath() also succeeds when the folder exists, while save() does not create one.
    QVERIFY(QDir().mkpath(QStringLiteral(TEST_ARTIFACTS)));
    QVERIFY(cookieTab->window()->grabWindow().save(
        QStringLiteral(TEST_ARTIFACTS "/review-models-in-review.png")));

    // Queued so that the session ends inside the loop started on the next line; the loop's result
    // has to be the reason 0 given here.
    QTimer::singleShot(0, quillon, [quillon] { quillon->endSession(0); });
    QCOMPARE(runSessionLoop(30000), 0);
    // The models are closed but still alive: the pointers taken above are read again after the
    // session.
    QVERIFY(!cookieModel->available());
    QVERIFY(!tlsModel->available());
    QCOMPARE(cookieModel->count(), 0);
    QCOMPARE(tlsModel->count(), 0);
    QVERIFY(reviewConnections().isEmpty());
    // The maps are compared whole, so an added, a missing or a changed entry fails.
    QCOMPARE(folderDigests(fixture.acquisitionFolder()), before);
}

ENGINE_TEST_MAIN(TestQuillonReviewModels)

#include "tst_quillonreviewmodels.moc"
