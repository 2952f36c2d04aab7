/*
 * Writes real PDF reports from a fixture and checks the text read back from them. A test sets the
 * fixture's fields and meta values, calls write, and searches the PdfText by page, counted from 0.
 * Where line breaks matter, readBack runs pdftotext instead and also leaves page images as
 * artifacts. The tests share the process-wide display time zone set in initTestCase, so one that
 * changes it has to put it back.
 */
#include "database/acquisitiondatabase.h"
#include "database/event.h"
#include "foundation/timestamp.h"
#include "report/report.h"
#include "timestamping/timestamprequestoptions.h"

#include "pdftext.h"
#include "pdftools.h"
#include "reportfixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QtTest>

namespace {

// The report as pdftotext reads it, each page also drawn by pdftoppm under
// the test's artifacts for a person to look at.
QString readBack(const QString &pdf, const QString &name)
{
    const QString folder = QStringLiteral(TEST_ARTIFACTS);
    QDir().mkpath(folder);
    // The last argument is a prefix to which pdftoppm adds the page number and .png; 60 dots per
    // inch keeps the images small.
    pdfToolOutput(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), pdf,
                   folder + QLatin1Char('/') + name});
    // The dash sends the text to standard output instead of a file.
    return pdfToolOutput(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
}

// The text's words in order, whole, with line ends or blanks between them.
bool holdsWhole(const QString &text, const QString &expected)
{
    QStringList words = expected.split(QLatin1Char(' '));
    // Labels hold characters such as brackets and full stops, which would otherwise act as pattern
    // syntax.
    for (QString &word : words)
        word = QRegularExpression::escape(word);
    // Blanks in the expected text may match a line end, but the words may not be split: "Closure
    // Time" matches across two lines, "Clo" and "sure" on separate lines do not. The outer groups
    // stop a match from starting or ending inside a longer word.
    const QRegularExpression whole(QStringLiteral("(^|\\s)") + words.join(QStringLiteral("\\s+"))
                                   + QStringLiteral("(\\s|$)"));
    return whole.match(text).hasMatch();
}

} // namespace

class TestAcquisitionReport : public QObject
{
    Q_OBJECT

private:
    // A failed write just warns and still returns a PdfText for the path, so the caller has to
    // judge the result by loaded() or by the text it looks for.
    static PdfText write(ReportFixture &fixture)
    {
        Report report(fixture.storage.get(), &fixture.session);
        const bool written = report.CreateAcquisitionReport(
            fixture.reportPath(), &fixture.acquisition, QString(), QString(), QString());
        if (!written)
            qWarning("report not written");
        return PdfText(fixture.reportPath());
    }

    static QImage picture()
    {
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        return image;
    }

    // Every page carries "Page i of n" with the true total, and no page is blank.
    static void checkFooters(const PdfText &pdf)
    {
        // Pages are indexed from 0 but printed from 1, so in a report of 4 pages index 0 must read
        // "Page 1 of 4". QVERIFY returns from this helper alone; the calling test goes on after a
        // failure here.
        for (int i = 0; i < pdf.pageCount(); ++i) {
            QVERIFY2(pdf.page(i).contains(
                         QStringLiteral("Page %1 of %2").arg(i + 1).arg(pdf.pageCount())),
                     qPrintable(pdf.page(i)));
            QVERIFY(pdf.page(i).contains(QString::fromLatin1(ReportFixture::AcquisitionId)));
            // Compact text has its blanks taken out, so the expected strings are written without
            // them and do not depend on how words are spaced or wrapped.
            QVERIFY(pdf.compactPage(i).contains(QStringLiteral("AcquisitionReportv.2.2")));
        }
        // The last page must hold more than 120 characters, so that a page left with little but
        // its footer is noticed.
        const QString last = pdf.compactPage(pdf.pageCount() - 1);
        QVERIFY2(last.size() > 120, qPrintable(last));
    }

    // The section a data row describes: the meta value given under key, the
    // texts shown and not shown; the report kept as artifact.
    void checkListedSection(const QString &key, const QString &artifact)
    {
        // QFETCH reads the data row of the running test, so the calling test's data function must
        // declare these four columns.
        QFETCH(int, type);
        QFETCH(QStringList, meta);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, notShown);
        ReportFixture fixture(type);
        // The list tells three states apart: no element leaves the key out, an empty string stores
        // it with nothing to report, and a text stores the entries themselves.
        if (!meta.isEmpty())
            fixture.acquisition.metaValues.insert(key, meta.first());
        QVERIFY(write(fixture).loaded());
        // The row's tag becomes part of the file name: "mail, two not downloaded" turns into
        // mail-two-not-downloaded, which keeps the artifacts of the rows apart.
        const QString text =
            readBack(fixture.reportPath(),
                     (artifact + QStringLiteral("-%1"))
                         .arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-')
                                  .remove(',')));
        for (const QString &expected : shown)
            QVERIFY2(holdsWhole(text, expected),
                     qPrintable(expected + QStringLiteral("\n") + text));
        for (const QString &unexpected : notShown)
            QVERIFY2(!text.contains(unexpected),
                     qPrintable(unexpected + QStringLiteral("\n") + text));
    }

private slots:
    void initTestCase()
    {
        // An offset of 5 hours 45 minutes cannot be confused with UTC, and it shows an offset
        // handled in whole hours as wrong.
        TimeStamp::SetDisplayTimeZone(QStringLiteral("Asia/Kathmandu"));
    }

    void pageOneAndSectionsByType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("mailRows");
        QTest::addColumn<bool>("network");
        QTest::newRow("web") << 0 << false << true;
        QTest::newRow("mobile") << 1 << false << false;
        QTest::newRow("mail") << 2 << true << false;
        QTest::newRow("screen") << 3 << false << false;
    }
    void pageOneAndSectionsByType()
    {
        QFETCH(int, type);
        QFETCH(bool, mailRows);
        QFETCH(bool, network);
        ReportFixture fixture(type);
        // The server is set for each type, so where its row is missing the type is the reason and
        // not a lack of data.
        fixture.acquisition.setMailServer(QStringLiteral("imap.mail.test"));
        const PdfText pdf = write(fixture);
        QVERIFY(pdf.loaded());
        checkFooters(pdf);
        QCOMPARE(pdf.pageOf(QStringLiteral("PARENTS DETAILS")), 0);
        QCOMPARE(pdf.pageOf(QString::fromLatin1(ReportFixture::CaseId)), 0);
        QCOMPARE(pdf.pageOf(QStringLiteral("acquisition-archive.zip")), 0);
        // The comparison of the page number gives a bool that must equal the column, so one line
        // checks presence for some types and absence from that page for the others.
        QCOMPARE(pdf.pageOf(QStringLiteral("Email server:")) == 0, mailRows);
        QCOMPARE(pdf.pageOf(QStringLiteral("ACQUISITION OPTIONS")), 1);
        QCOMPARE(pdf.pageOf(QStringLiteral("Fetch WHOIS Data:")) == 1, network);
        QCOMPARE(pdf.pageOf(QStringLiteral("ACQUISITION NETWORK ENVIRONMENT:")) == 2, network);
        QCOMPARE(pdf.pageOf(QStringLiteral("ACQUISITION SESSION VIDEO RECORDING:")), 2);
        QCOMPARE(pdf.pageOf(QStringLiteral("No evidence was collected during this acquisition.")),
                 3);
        // Without packages the report has four pages: details, options, environment and the
        // statement that nothing was collected.
        QCOMPARE(pdf.pageCount(), 4);
    }

    void timesInUtcAndDisplayZoneWithOffset()
    {
        ReportFixture fixture(0);
        // 10:15:30.123 in UTC plus 5 hours 45 minutes gives the 16:00:30.123 expected in the
        // display zone.
        const QDateTime created(QDate(2026, 11, 21), QTime(10, 15, 30, 123), Qt::UTC);
        fixture.acquisition.metaValues.insert(QStringLiteral("CreationTime"),
                                              QString::number(created.toMSecsSinceEpoch()));
        // Read as a number, "x" would come out as 0, the start of 1970, which is why that year is
        // searched for below.
        fixture.acquisition.metaValues.insert(QStringLiteral("ClosureTime"), QStringLiteral("x"));
        const PdfText pdf = write(fixture);
        const QString first = pdf.page(0);
        QVERIFY(first.contains(QStringLiteral("2026-11-21 10:15:30.123")));
        const QString display = QStringLiteral("2026-11-21 16:00:30.123 Asia/Kathmandu UTC+05:45");
        QVERIFY2(first.contains(display),
                 qPrintable(first));
        // A closure time that is not a number was never recorded: both rows stay empty.
        QVERIFY2(!first.contains(QStringLiteral("1970")), qPrintable(first));
        // The two labels stand directly next to each other in the compact text, which is possible
        // only if no closure time was printed between them.
        QVERIFY2(pdf.compactPage(0).contains(QStringLiteral("ClosureTime(UTC):Duration:")),
                 qPrintable(pdf.compactPage(0)));
    }

    // The recorder's duration is stored in milliseconds.
    void videoDurationIsReadAsMilliseconds_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        // 282600 ms are 282.6 s, that is 4 minutes and 42 seconds with the fraction dropped.
        QTest::newRow("recorded 282.6 s") << QStringLiteral("282600")
                                          << QStringLiteral("Duration:00:04:42");
        QTest::newRow("12,345 ms") << QStringLiteral("12345")
                                   << QStringLiteral("Duration:00:00:12");
        // 3725999 ms are one millisecond short of 3726 s, so the result must be 01:02:05: the
        // fraction is cut off, not rounded up.
        QTest::newRow("over an hour") << QStringLiteral("3725999")
                                      << QStringLiteral("Duration:01:02:05");
        QTest::newRow("not recorded") << QString() << QStringLiteral("Duration:00:00:00");
    }
    void videoDurationIsReadAsMilliseconds()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        ReportFixture fixture(1);
        fixture.acquisition.metaValues.insert(QStringLiteral("VideoDuration"), stored);
        const QString page = write(fixture).compactPage(2);
        QVERIFY2(page.contains(shown), qPrintable(page));
    }

    // Only a capture that wrote data is said to have been saved.
    void pcapStatementSaysWhatWasRecorded_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("hash");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("statement");
        // The reason contains an apostrophe and a colon and must reach the report unchanged.
        const QString denied = QStringLiteral("dumpcap: You don't have permission to capture");
        QTest::newRow("disabled") << false << QString() << QString()
                                  << QStringLiteral("Network traffic for this acquisition is was "
                                                    "disabled");
        QTest::newRow("recorded") << true << QStringLiteral("pcaphash") << QString()
                                  << QStringLiteral("The network traffic of the entire "
                                                    "acquisition session has been saved");
        QTest::newRow("wrote nothing")
            << true << QString() << denied
            << QStringLiteral("The network traffic of this acquisition was not recorded: the "
                              "capture program wrote no PCAP data. Reason: ")
                   + denied;
        QTest::newRow("wrote nothing, reason lost")
            << true << QString() << QString()
            << QStringLiteral("was not recorded: the capture program wrote no PCAP data. "
                              "Reason: not known");
    }
    void pcapStatementSaysWhatWasRecorded()
    {
        QFETCH(bool, enabled);
        QFETCH(QString, hash);
        QFETCH(QString, failure);
        QFETCH(QString, statement);
        ReportFixture fixture(0);
        fixture.acquisition.setDoNetworkTraffic(enabled);
        auto &meta = fixture.acquisition.metaValues;
        // A capture without a hash also gets the size 0, as when the program wrote nothing; one
        // with a hash gets a size above 0.
        meta.insert(QStringLiteral("PCAPFilesize"), hash.isEmpty() ? QStringLiteral("0")
                                                                  : QStringLiteral("4096"));
        meta.insert(QStringLiteral("PCAPSha2_256"), hash);
        meta.insert(QStringLiteral("PCAPFailure"), failure);
        const QString page = write(fixture).compactPage(2);
        // The statement loses its blanks because it is compared with compact text.
        QVERIFY2(page.contains(QString(statement).remove(QLatin1Char(' '))), qPrintable(page));
        // Checks both directions: the claim must appear for an enabled capture with a hash and
        // must be absent in the other three rows.
        QCOMPARE(page.contains(QStringLiteral("hasbeensaved")), enabled && !hash.isEmpty());
    }

    // The investigator recorded with the acquisition, else the report's session's.
    void operatorNameIsTheInvestigator_data()
    {
        QTest::addColumn<QString>("recorded");
        QTest::addColumn<QString>("sessionName");
        QTest::addColumn<QString>("row");
        QTest::newRow("recorded") << QStringLiteral("Ada Lovelace") << QStringLiteral("Grace")
                                  << QStringLiteral("OperatorName:AdaLovelaceSablonetVersion:");
        // A name made of blanks counts as no name, so the session's user takes its place.
        QTest::newRow("recorded blank, session named")
            << QStringLiteral(" ") << QStringLiteral("Grace Hopper")
            << QStringLiteral("OperatorName:GraceHopperSablonetVersion:");
        // Each expected row runs on into the next label, so here the two labels touching shows
        // that the name is empty.
        QTest::newRow("nobody") << QString() << QString()
                                << QStringLiteral("OperatorName:SablonetVersion:");
    }
    void operatorNameIsTheInvestigator()
    {
        QFETCH(QString, recorded);
        QFETCH(QString, sessionName);
        QFETCH(QString, row);
        ReportFixture fixture(0);
        fixture.session.setUserName(sessionName);
        fixture.acquisition.metaValues.insert(QStringLiteral("Operator"), recorded);
        const QString page = write(fixture).compactPage(0);
        QVERIFY2(page.contains(row), qPrintable(page));
    }

    // A label that needs two lines breaks between its words, never inside one.
    void labelsWrapBetweenWords()
    {
        ReportFixture fixture(0);
        // Some of the labels belong to the package entries, so the report needs at least one
        // package.
        fixture.addPackage(1, QStringLiteral("Screenshot"));
        QVERIFY(write(fixture).loaded());
        // Uses pdftotext because the compact text has lost the line breaks this test is about.
        const QString text = readBack(fixture.reportPath(), QStringLiteral("labels"));
        const QStringList labels = {
            QStringLiteral("Creation Time (selected time zone):"),
            QStringLiteral("Closure Time (selected time zone):"),
            QStringLiteral("Creation Date (selected time zone):"),
            QStringLiteral("Save each Evidence Report Online:"),
            QStringLiteral("Application Network Traffic Dump (HAR):"),
            QStringLiteral("Evidence Package Filename"),
            QStringLiteral("Integrity Hash (SHA2_256)")};
        for (const QString &label : labels)
            QVERIFY2(holdsWhole(text, label), qPrintable(label + QStringLiteral("\n") + text));
    }

    // A mail acquisition lists each marked mail not downloaded with its
    // reason, or says there was none; other acquisitions have no such section.
    void mailsNotDownloadedSection_data()
    {
        const QString first = QStringLiteral(
            "Mail not downloaded (folder \"INBOX\", server id 7): message fetch failed: "
            "ENOTCONN: not connected, after the third retry on a new connection");
        // The two entries name different folders and ids, so one printed twice in place of the
        // other would be noticed.
        const QString second = QStringLiteral(
            "Mail not downloaded (folder \"Archive/2026\", server id 12): the server sent no "
            "message");
        const QString heading = QStringLiteral("MAILS NOT DOWNLOADED:");
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("meta");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("notShown");
        // The entries share one meta value with a line end between them, and each must come back
        // as a text of its own.
        QTest::newRow("mail, two not downloaded")
            << 2 << QStringList{first + QLatin1Char('\n') + second}
            << QStringList{heading, first, second} << QStringList{QStringLiteral("None:")};
        QTest::newRow("mail, every one downloaded")
            << 2 << QStringList{QString()}
            << QStringList{heading,
                           QStringLiteral("None: every mail marked for download was downloaded")}
            << QStringList{QStringLiteral("Mail not downloaded")};
        // A missing key must not read as good news: the report says the state is not known, and
        // "None:" must not appear.
        QTest::newRow("mail, custody not read")
            << 2 << QStringList()
            << QStringList{heading, QStringLiteral("Not known: the chain of custody of the mail "
                                                   "download was not read")}
            << QStringList{QStringLiteral("None:")};
        // The meta value is filled here on purpose, so the section's absence comes from the
        // acquisition's type and not from a lack of entries.
        QTest::newRow("web") << 0 << QStringList{first} << QStringList()
                             << QStringList{heading, QStringLiteral("Mail not downloaded")};
    }
    void mailsNotDownloadedSection()
    {
        checkListedSection(QStringLiteral("MailNotDownloaded"),
                           QStringLiteral("mails-not-downloaded"));
    }

    // A web acquisition lists each page shot whose images do not show some
    // of the page's images, and has no such section when there is none.
    void imagesNotShownSection_data()
    {
        const QString first =
            QStringLiteral("http://a.test/: http://a.test/1.png, http://a.test/2.png");
        const QString second = QStringLiteral("http://b.test/: http://b.test/x.png");
        const QString heading = QStringLiteral("IMAGES NOT SHOWN IN THE PAGE SHOTS:");
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("meta");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("notShown");
        QTest::newRow("web, two page shots")
            << 0 << QStringList{first + QLatin1Char('\n') + second}
            << QStringList{heading, first, second} << QStringList();
        // Unlike the mail section, this one is left out altogether, both for an empty value and
        // for a missing key.
        QTest::newRow("web, every image shown")
            << 0 << QStringList{QString()} << QStringList() << QStringList{heading};
        QTest::newRow("web, custody not read")
            << 0 << QStringList() << QStringList() << QStringList{heading};
    }
    void imagesNotShownSection()
    {
        checkListedSection(QStringLiteral("ImagesNotShown"), QStringLiteral("images-not-shown"));
    }

    // The traffic section says when and why no request or response body was captured.
    void bodyCaptureIsStatedWhenItFailed_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("not captured")
            << QStringLiteral("Request and response bodies are not captured: the seed database "
                              "could not be copied: Permission denied");
        QTest::newRow("captured") << QString();
    }
    void bodyCaptureIsStatedWhenItFailed()
    {
        QFETCH(QString, failure);
        ReportFixture fixture(0);
        fixture.acquisition.setDoApplicationNetworkHar(true);
        // The failure is stored only when there is one, so the "captured" row tests a report that
        // knows nothing of the key.
        if (!failure.isEmpty())
            fixture.acquisition.metaValues.insert(QStringLiteral("BodyCaptureFailure"), failure);
        const auto pdf = write(fixture);
        QString text;
        // The pages are joined so that the checks hold wherever page breaks fall.
        for (int i = 0; i < pdf.pageCount(); ++i)
            text += pdf.compactPage(i);
        const QString heading = QStringLiteral("CapturedRequestandResponseBodies:");
        QCOMPARE(text.contains(heading), !failure.isEmpty());
        const QString statement = QString(failure).remove(QLatin1Char(' '));
        // The statement must follow its heading directly; finding both somewhere in the report
        // would not show that they belong together.
        QVERIFY2(failure.isEmpty() || text.contains(heading + statement), qPrintable(text));
        // The HAR heading must come before the NetLog heading, whether or not the failure row
        // stands in the section.
        QVERIFY2(text.indexOf(QStringLiteral("ApplicationNetworkTrafficDump(HAR):"))
                     < text.indexOf(QStringLiteral("ChromiumNetworkAudit(NetLog):")),
                 qPrintable(text));
    }

    // A web acquisition made in UTC whose capture failed, as pdftotext reads it.
    void failedCaptureInUtcReadsTrue()
    {
        // The zone is process-wide and is read while the report is written, so it is switched
        // before the fixture is filled and set back to the suite's zone after the write.
        TimeStamp::SetDisplayTimeZone(QStringLiteral("UTC"));
        ReportFixture fixture(0);
        fixture.session.setUserName(QStringLiteral("Grace Hopper"));
        fixture.acquisition.setDoNetworkTraffic(true);
        auto &meta = fixture.acquisition.metaValues;
        // This count of milliseconds falls at 11:15:30.123 in UTC, the time looked for below.
        meta.insert(QStringLiteral("CreationTime"), QStringLiteral("1795259730123"));
        meta.insert(QStringLiteral("VideoDuration"), QStringLiteral("282600"));
        meta.insert(QStringLiteral("PCAPFilesize"), QStringLiteral("0"));
        meta.insert(QStringLiteral("PCAPFailure"),
                    QStringLiteral("dumpcap: There are no interfaces on which a capture can "
                                   "be done"));
        fixture.addPackage(1, QStringLiteral("Screenshot"));
        fixture.addPackage(2, QStringLiteral("Screenshot"));
        QVERIFY(write(fixture).loaded());
        TimeStamp::SetDisplayTimeZone(QStringLiteral("Asia/Kathmandu"));
        const QString text = readBack(fixture.reportPath(), QStringLiteral("failed-capture"));
        // Runs of blanks and line ends become one blank, so a sentence that wrapped in the PDF can
        // be found as a plain substring.
        const QString flat = text.simplified();
        for (const QString &said :
             {QStringLiteral("2026-11-21 11:15:30.123 UTC"), QStringLiteral("Grace Hopper"),
              QStringLiteral("00:04:42"), QStringLiteral("was not recorded"),
              QStringLiteral("There are no interfaces on which a capture can be done"),
              QStringLiteral("pkg001-archive.zip"), QStringLiteral("pkg002-archive.zip"),
              QString(32, QLatin1Char('b'))})
            QVERIFY2(flat.contains(said), qPrintable(said + QStringLiteral("\n") + text));
        // Each text marks a specific mistake: a zone named twice, a claim that traffic was saved,
        // and a duration taken as seconds, since 282600 s would be 78 hours and 30 minutes.
        for (const QString &untrue :
             {QStringLiteral("UTC UTC+00:00"), QStringLiteral("has been saved and the "
                                                              "resulting Network PCAP"),
              QStringLiteral("78:30:00")})
            QVERIFY2(!flat.contains(untrue), qPrintable(untrue + QStringLiteral("\n") + text));
    }

    void networkRowsFollowProxyRoute_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("tor");
        QTest::addColumn<QString>("proxyRow");
        // Without a recorded route the report keeps the TOR row and the row for the proxy's
        // address.
        QTest::newRow("no route") << QString() << true << QStringLiteral("ProxyIPUsed:");
        // "Disabled" is a recorded route like another: it is printed as the proxy's value and the
        // TOR row goes.
        QTest::newRow("disabled") << QStringLiteral("Disabled") << false
                                  << QStringLiteral("Proxy:Disabled");
        QTest::newRow("route") << QStringLiteral("residential-it") << false
                               << QStringLiteral("Proxy:residential-it");
    }
    void networkRowsFollowProxyRoute()
    {
        QFETCH(QString, route);
        QFETCH(bool, tor);
        QFETCH(QString, proxyRow);
        ReportFixture fixture(0);
        if (!route.isEmpty())
            fixture.acquisition.metaValues.insert(QStringLiteral("ProxyRoute"), route);
        // Mode 2 is the one the report prints as "Secure Only"; the server follows it in the same
        // row.
        fixture.acquisition.setDnsOverHttps(2);
        fixture.acquisition.setDnsOverHttpsServers(QStringLiteral("https://dns.test/q"));
        const PdfText pdf = write(fixture);
        QCOMPARE(pdf.compactPage(1).contains(QStringLiteral("TOR:")), tor);
        QVERIFY(pdf.compactPage(1).contains(QStringLiteral("SecureOnlyhttps://dns.test/q")));
        QVERIFY(pdf.compactPage(2).contains(proxyRow));
    }

    // The browser records whether the engine applied the requested mode; what
    // it did not apply is not shown as if it had been in force.
    void dnsOverHttpsRowSaysWhatWasApplied_data()
    {
        QTest::addColumn<QString>("applied");
        QTest::addColumn<QString>("row");
        // With nothing recorded the row reads the same as for an applied mode; just the value 0
        // adds the remark.
        QTest::newRow("not recorded") << QString() << QStringLiteral("SecureOnlyhttps://dns.test/q");
        QTest::newRow("applied") << QStringLiteral("1")
                                 << QStringLiteral("SecureOnlyhttps://dns.test/q");
        QTest::newRow("not applied")
            << QStringLiteral("0")
            << QStringLiteral("SecureOnly(requested;notapplied)https://dns.test/q");
    }
    void dnsOverHttpsRowSaysWhatWasApplied()
    {
        QFETCH(QString, applied);
        QFETCH(QString, row);
        ReportFixture fixture(0);
        // A null string leaves the key out. isNull is used rather than isEmpty, so a row could
        // still store an empty value if one were added.
        if (!applied.isNull())
            fixture.acquisition.metaValues.insert(QStringLiteral("DnsOverHttpsApplied"), applied);
        fixture.acquisition.setDnsOverHttps(2);
        fixture.acquisition.setDnsOverHttpsServers(QStringLiteral("https://dns.test/q"));
        const QString page = write(fixture).compactPage(1);
        QVERIFY2(page.contains(QStringLiteral("DNSOverHTTPS:") + row), qPrintable(page));
    }

    // The package is stamped by the authority in force as it is sealed; with
    // none named the report says, in plain words, that it is not.
    void timestampAuthorityRowNamesTheAuthority_data()
    {
        QTest::addColumn<QString>("authority");
        QTest::addColumn<QString>("row");
        QTest::newRow("none named")
            << QString() << QStringLiteral("nottime-stamped:noauthorityconfigured");
        QTest::newRow("named") << QStringLiteral("http://127.0.0.1:8/tsr")
                               << QStringLiteral("http://127.0.0.1:8/tsr");
    }
    void timestampAuthorityRowNamesTheAuthority()
    {
        QFETCH(QString, authority);
        QFETCH(QString, row);
        ReportFixture fixture(0);
        // The authority is a static shared by the process. It is put back right after the write
        // and before the check, because a failing QVERIFY2 leaves the function at once.
        const QString previous = TimestampRequestOptions::DefaultUrl;
        TimestampRequestOptions::DefaultUrl = authority;
        const PdfText pdf = write(fixture);
        TimestampRequestOptions::DefaultUrl = previous;
        const QString all = pdf.compactAll();
        QVERIFY2(all.contains(QStringLiteral("RFC3161Time-stampAuthority:") + row),
                 qPrintable(all));
    }

    void harAndNetLogBlocks()
    {
        ReportFixture fixture(0);
        fixture.acquisition.setDoApplicationNetworkHar(true);
        fixture.acquisition.setDoChromiumNetLog(true);
        auto &meta = fixture.acquisition.metaValues;
        // The NetLog gets a hash and an incomplete mark while the HAR gets no data, so the page
        // must state that HAR was enabled yet show no HAR file name.
        meta.insert(QStringLiteral("ChromiumNetLogSha2_256"), QStringLiteral("netloghash"));
        meta.insert(QStringLiteral("ChromiumNetLogIncomplete"), QStringLiteral("1"));
        const QString page = write(fixture).page(2);
        QVERIFY(page.contains(QStringLiteral("Application network HAR acquisition was enabled")));
        QVERIFY(!page.contains(QStringLiteral("HAR Filename:")));
        QVERIFY(page.contains(QStringLiteral("IncludeSensitive")));
        QVERIFY(page.contains(QStringLiteral("NetLog may be incomplete")));
    }

    void screenPackagesTwoPerPage()
    {
        ReportFixture fixture(3);
        // Five packages at two per page fill index 3 with 1 and 2, index 4 with 3 and 4, and index
        // 5 with the last; with the three leading pages that makes six.
        for (int i = 1; i <= 5; ++i)
            fixture.addPackage(i, QStringLiteral("Screenshot"));
        const PdfText pdf = write(fixture);
        checkFooters(pdf);
        QCOMPARE(pdf.pageCount(), 6);
        QCOMPARE(pdf.pageOf(QStringLiteral("pkg001-archive.zip")), 3);
        QCOMPARE(pdf.pageOf(QStringLiteral("pkg002-archive.zip")), 3);
        QCOMPARE(pdf.pageOf(QStringLiteral("pkg003-archive.zip")), 4);
        QCOMPARE(pdf.pageOf(QStringLiteral("pkg005-archive.zip")), 5);
        // Screen packages print no title row, although the fixture gives each package a title.
        QCOMPARE(pdf.count(QStringLiteral("Title:")), 0);
        // The package heading has to be repeated on each page of entries, not just on the first.
        for (int page = 3; page < 6; ++page)
            QVERIFY(pdf.page(page).contains(QStringLiteral("Evidence Package Filename")));
    }

    void compactPackagesNineThenTenPerPage()
    {
        ReportFixture fixture(1);
        // 25 packages split into 1 to 9 on index 3, 10 to 19 on index 4 and 20 to 25 on index 5;
        // the checks sit on both sides of each break.
        for (int i = 1; i <= 25; ++i)
            fixture.addPackage(i, QStringLiteral("Screenshot"));
        const PdfText pdf = write(fixture);
        checkFooters(pdf);
        QCOMPARE(pdf.pageOf(QStringLiteral("pkg009-archive.zip")), 3);
        QCOMPARE(pdf.pageOf(QStringLiteral("pkg010-archive.zip")), 4);
        QCOMPARE(pdf.pageOf(QStringLiteral("pkg019-archive.zip")), 4);
        QCOMPARE(pdf.pageOf(QStringLiteral("pkg020-archive.zip")), 5);
        QCOMPARE(pdf.pageCount(), 6);
        // For a mobile acquisition the package's URL field is printed as the device id.
        QCOMPARE(pdf.count(QStringLiteral("DeviceID:https://site.test/p25")), 1);
    }

    // Nine mail entries with three rows each overrun a page: the rest moves on.
    void mailEntriesNeverRunOffThePage()
    {
        ReportFixture fixture(2);
        for (int i = 1; i <= 25; ++i)
            fixture.addPackage(i, QStringLiteral("Mail"));
        const PdfText pdf = write(fixture);
        checkFooters(pdf);
        // The number of pages depends on the height of the entries, so there is a lower bound in
        // place of an exact count.
        QVERIFY(pdf.pageCount() >= 6);
        for (int i = 1; i <= 25; ++i) {
            QCOMPARE(pdf.count(QStringLiteral("Title-T%1").arg(i, 3, 10, QLatin1Char('0'))), 1);
            // p1 is also the beginning of p10 to p19, so small numbers are counted more than once
            // and the check asks for at least one.
            QVERIFY(pdf.count(QStringLiteral("site.test/p%1").arg(i)) >= 1);
        }
    }

    void manyWebPackagesEachRowOnce()
    {
        ReportFixture fixture(0);
        for (int i = 1; i <= 30; ++i) {
            Evidence *package = fixture.addPackage(i, QStringLiteral("Screenshot"));
            // Ten of the thirty entries get a picture, which mixes entries of different height
            // around the page breaks.
            if (i % 3 == 0)
                fixture.addCompanion(package, QStringLiteral("Screenshot"), picture());
        }
        const PdfText pdf = write(fixture);
        checkFooters(pdf);
        for (int i = 1; i <= 30; ++i) {
            const QString title = QStringLiteral("Title-T%1").arg(i, 3, 10, QLatin1Char('0'));
            // A count of exactly one catches both an entry lost at a page break and one drawn
            // again on the next page.
            QCOMPARE(pdf.count(title), 1);
            QCOMPARE(pdf.count(QStringLiteral("pkg%1-archive.zip").arg(i, 3, 10,
                                                                       QLatin1Char('0'))),
                     1);
        }
        // Hashes print as two halves of 32 digits.
        const QString hash = QString(32, QLatin1Char('a')) + QString(32, QLatin1Char('b'));
        // The compact text closes the gap between the two printed halves, so the hash can be
        // searched for in one piece.
        QVERIFY(pdf.compactPage(3).contains(hash));
    }

    // Each listed package is named with its digest; one never written says so.
    void packageListNamesEveryPackage_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("parentType");
        QTest::newRow("web") << 0 << QStringLiteral("Screenshot");
        QTest::newRow("web video") << 0 << QStringLiteral("Video");
        QTest::newRow("mail") << 2 << QStringLiteral("Mail");
    }
    void packageListNamesEveryPackage()
    {
        QFETCH(int, type);
        QFETCH(QString, parentType);
        ReportFixture fixture(type);
        fixture.addPackage(1, parentType);
        Evidence *unwritten = fixture.addPackage(2, parentType);
        // A FileInfo without name or hash replaces the one from addPackage and stands for a
        // package that was never written.
        unwritten->setArchive(new FileInfo(unwritten));
        const QString all = write(fixture).compactAll();
        const QString hash = QString(32, QLatin1Char('a')) + QString(32, QLatin1Char('b'));
        // Number, type, file name and hash are searched for as one string, so a hash next to the
        // wrong package would fail.
        QVERIFY2(all.contains(QStringLiteral("1") + parentType
                              + QStringLiteral("pkg001-archive.zip") + hash),
                 qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral("2") + parentType
                              + QStringLiteral("EvidencepackagenotfoundUnavailable")),
                 qPrintable(all));
    }

    // Every page the browser loaded, in the order first loaded, each once.
    void pagesVisitedAreNamedInOrder()
    {
        // The page "home" is loaded first and third with "offer" between, so the list must hold
        // home as 1, offer as 2 and no third entry.
        ReportFixture fixture(0);
        const QString path = fixture.dir.filePath(QStringLiteral("history-DB.sqlite"));
        fixture.acquisition.database =
            AcquisitionDatabase::create(path, QString::fromLatin1(ReportFixture::AcquisitionId),
                                        0, false);
        // The history can be stored only in a working database, so a failure to create it is
        // reported here and not as a missing list.
        QVERIFY(fixture.acquisition.database->isReady());
        for (const char *url : {"https://site.test/home", "https://site.test/offer",
                                "https://site.test/home"}) {
            Event event(Enums::EventType::Browser, QStringLiteral("Page load succeeded"),
                        Enums::EvidenceType::Unknown);
            event.url = QString::fromLatin1(url);
            event.domain = QStringLiteral("site.test");
            fixture.acquisition.database->AddHistory(&event);
        }
        const QString all = write(fixture).compactAll();
        QVERIFY2(all.contains(QStringLiteral("PAGESVISITED1.https://site.test/home"
                                             "2.https://site.test/offer")),
                 qPrintable(all));
        QVERIFY(!all.contains(QStringLiteral("3.https://site.test")));
    }

    void longUrlBreaksPagesWithoutLoss()
    {
        ReportFixture fixture(0);
        QString tokens;
        // 2500 tokens of seven characters, Q00000W to Q02499W, make 17500 characters. Being
        // numbered, they show a piece that was lost, repeated or moved.
        for (int i = 0; i < 2500; ++i)
            tokens += QStringLiteral("Q%1W").arg(i, 5, 10, QLatin1Char('0'));
        Evidence *package = fixture.addPackage(1, QStringLiteral("Screenshot"));
        package->setURL(QStringLiteral("https://u.test/") + tokens);
        fixture.addPackage(2, QStringLiteral("Screenshot"));
        const PdfText pdf = write(fixture);
        checkFooters(pdf);
        QVERIFY(pdf.pageCount() > 5);
        // Only the URL holds runs of these characters with a Q or W in them.
        QString found;
        // Gathers runs of at least two of these characters; the check on Q and W below then drops
        // plain numbers such as dates and page counts, while a longer stretch of the URL has one
        // of the letters within any six characters.
        const QRegularExpression run(QStringLiteral("[QW0-9]{2,}"));
        for (int page = 0; page < pdf.pageCount(); ++page) {
            auto matches = run.globalMatch(pdf.compactPage(page));
            while (matches.hasNext()) {
                const QString text = matches.next().captured();
                if (text.contains(QLatin1Char('Q')) || text.contains(QLatin1Char('W')))
                    found += text;
            }
        }
        // The pieces are joined in page order, so equality means that the URL continues on the
        // next page exactly where it broke off.
        QCOMPARE(found, tokens);
        // The package after the long entry must still be printed, and once.
        QCOMPARE(pdf.count(QStringLiteral("Title-T002")), 1);
    }

    void downloadsAndPreviewMessages()
    {
        ReportFixture fixture(0);
        for (int i = 1; i <= 3; ++i)
            fixture.addPackage(i, QStringLiteral("Screenshot"));
        Evidence *third = fixture.addPackage(4, QStringLiteral("Screenshot"));
        // The companion has no image, so the entry must say that the preview is unavailable
        // instead of leaving a gap.
        fixture.addCompanion(third, QStringLiteral("Regionshot"), QImage());
        QList<QObject *> all = fixture.acquisition.allEvidences();
        for (int j = 1; j <= 2; ++j) {
            auto *download = new Evidence(&fixture.acquisition);
            // The shared uid attaches the download to package 4, which is why the report numbers
            // the two downloads 4-1 and 4-2.
            download->setUid(third->uid());
            download->setType(QStringLiteral("FileDownloadAsPartOfEvidence"));
            // The stored name includes folders, but the report is expected to print just the last
            // part, file1.bin.
            download->setFileName(QStringLiteral("Evidences/x/file%1.bin").arg(j));
            download->setSha2_256(QStringLiteral("dlhash%1").arg(j));
            download->setURL(QStringLiteral("https://dl.test/%1").arg(j));
            all.append(download);
        }
        // The extended copy has to be set back before package 5 is added: addPackage reads the
        // list anew, and setting this copy afterwards would drop that package again.
        fixture.acquisition.setAllEvidences(all);
        fixture.addPackage(5, QStringLiteral("Screenshot"));
        const PdfText pdf = write(fixture);
        checkFooters(pdf);
        const int page = pdf.pageOf(QStringLiteral("pkg004-archive.zip"));
        QVERIFY(pdf.compactPage(page).contains(QStringLiteral("4-1file1.bindlhash1")));
        QVERIFY(pdf.compactPage(page).contains(QStringLiteral("4-2file2.bindlhash2")));
        QVERIFY(pdf.page(page).contains(QStringLiteral("Evidence preview is unavailable.")));
        // With its downloads and message, package 4 takes up the rest of its page, so package 5
        // starts the next one.
        QCOMPARE(pdf.pageOf(QStringLiteral("pkg005-archive.zip")), page + 1);
    }

    static void addPayload(ReportFixture &fixture, const Evidence *package, const QString &name,
                           const QString &hash)
    {
        auto *payload = new Evidence(&fixture.acquisition);
        // The payload is tied to its package by the uid alone. As in addPackage, the list is a
        // copy and has to be set back.
        payload->setUid(package->uid());
        payload->setType(QStringLiteral("FileDownloadAsPartOfEvidence"));
        payload->setFileName(name);
        payload->setFilePath(QStringLiteral("Evidences/%1/video/%2").arg(package->uid(), name));
        payload->setSha2_256(hash);
        QList<QObject *> all = fixture.acquisition.allEvidences();
        all.append(payload);
        fixture.acquisition.setAllEvidences(all);
    }

    void videoEntryListsPayloadFiles()
    {
        ReportFixture fixture(0);
        Evidence *video = fixture.addPackage(1, QStringLiteral("Video"));
        // The upper-case ending must still count as a video, while notes.txt is listed as an
        // ordinary download; its empty hash is printed as "Unavailable".
        addPayload(fixture, video, QStringLiteral("clip.MP4"), QStringLiteral("cliphash"));
        addPayload(fixture, video, QStringLiteral("notes.txt"), QString());
        // The second package has no payload, so the message about missing file information must
        // appear once, for it and not for the first.
        fixture.addPackage(2, QStringLiteral("Video"));
        const PdfText pdf = write(fixture);
        checkFooters(pdf);
        const QString page = pdf.compactPage(3);
        QVERIFY(page.contains(QStringLiteral("Videofilename:clip.MP4Videotitle:Unavailable"
                                             "Videofilehash(SHA2_256):cliphash")));
        QVERIFY(page.contains(QStringLiteral("Downloadedfilename:notes.txt"
                                             "Downloadedfilehash(SHA2_256):Unavailable")));
        QCOMPARE(pdf.count(QStringLiteral("Videofileinformationisunavailable.")), 1);
        QCOMPARE(pdf.count(QStringLiteral("VideoURL:")), 0);
    }

    void tallVideoEntryContinuesOnNextPages()
    {
        ReportFixture fixture(0);
        fixture.addPackage(1, QStringLiteral("Screenshot"));
        Evidence *video = fixture.addPackage(2, QStringLiteral("Video"));
        // Sixty payloads are more than one page holds, so the entry has to continue under a
        // repeated title.
        for (int i = 0; i < 60; ++i)
            addPayload(fixture, video, QStringLiteral("part%1.bin").arg(i),
                       QStringLiteral("H%1X").arg(i, 4, 10, QLatin1Char('0')));
        const PdfText pdf = write(fixture);
        checkFooters(pdf);
        QVERIFY(pdf.count(QStringLiteral("Evidence2(continued)")) >= 1);
        for (int i = 0; i < 60; ++i)
            QCOMPARE(pdf.count(QStringLiteral("H%1X").arg(i, 4, 10, QLatin1Char('0'))), 1);
    }

    void unwritablePathIsReportedAndEarlierFileReplaced()
    {
        ReportFixture fixture(1);
        Report report(fixture.storage.get(), &fixture.session);
        // The parent folders do not exist, and the report must fail with a critical message
        // instead of creating them.
        const QString missing = fixture.dir.filePath(QStringLiteral("no/such/folder/r.pdf"));
        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression(QStringLiteral("^Report::CreateAcquisitionReport "
                                                               "cannot write")));
        QVERIFY(!report.CreateAcquisitionReport(missing, &fixture.acquisition, QString(),
                                                QString(), QString()));
        QVERIFY(!QFile::exists(missing));

        // The earlier file holds three bytes that are no PDF, so four readable pages show that it
        // was replaced and not added to.
        QFile earlier(fixture.reportPath());
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("old");
        earlier.close();
        QVERIFY(report.CreateAcquisitionReport(fixture.reportPath(), &fixture.acquisition,
                                               QString(), QString(), QString()));
        QVERIFY(PdfText(fixture.reportPath()).pageCount() == 4);
    }
};

QTEST_MAIN(TestAcquisitionReport)
#include "tst_acquisitionreport.moc"
