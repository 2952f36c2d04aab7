/*
 * Checks the two conversions between path texts and file URLs, first each against fixed texts and
 * then one against the other. A text that names no local file is expected to come back empty
 * rather than as an error.
 */
#include "review/files/reviewlocalpath.h"

#include <QTest>
#include <QUrl>

// The path texts of the review window as local paths, and back as URLs.
class TestReviewLocalPath : public QObject
{
    Q_OBJECT

private slots:
    void convertsTexts_data();
    void convertsTexts();
    void fileUrlsAreFullyEncodedAndRoundTrip_data();
    void fileUrlsAreFullyEncodedAndRoundTrip();
};

void TestReviewLocalPath::convertsTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("local");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("absolute path") << "/data/A-1/Evidences/x.png" << "/data/A-1/Evidences/x.png";
    QTest::newRow("relative path") << "Evidences/x.png" << "Evidences/x.png";
    // A backslash is a name character on Linux: kept, not turned into a folder.
    QTest::newRow("backslash kept") << "/data/a\\b.txt" << "/data/a\\b.txt";
    // Percent decoding belongs to file URLs alone. A plain path keeps "50% #1?" literally, whereas
    // "a%23b.txt" in the file URL row below becomes "a#b.txt".
    QTest::newRow("hash and percent kept in a plain path")
        << "/data/50% #1?.txt" << "/data/50% #1?.txt";
    QTest::newRow("encoded file URL") << "file:///data/My%20Files/%C3%A9t%C3%A9.mp4"
                                      << QString::fromUtf8("/data/My Files/été.mp4");
    QTest::newRow("encoded hash in file URL") << "file:///data/a%23b.txt" << "/data/a#b.txt";
    QTest::newRow("web URL") << "https://example.org/x.png" << "";
    QTest::newRow("qrc URL") << "qrc:/EvidenceReview.qml" << "";
    // The drive letter reads like a URL scheme, and the result is empty as for the web and qrc
    // rows.
    QTest::newRow("drive form is no local path here") << "C:/Users/x.txt" << "";
}

void TestReviewLocalPath::convertsTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, local);
    QCOMPARE(reviewLocalPath(text), local);
}

void TestReviewLocalPath::fileUrlsAreFullyEncodedAndRoundTrip_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("url");
    QTest::newRow("blanks") << "/data/My Files/clip 1.mp4"
                            << "file:///data/My%20Files/clip%201.mp4";
    QTest::newRow("non-ASCII") << QString::fromUtf8("/data/vidéo/Ünïcode.webm")
                               << "file:///data/vid%C3%A9o/%C3%9Cn%C3%AFcode.webm";
    // Left bare, "#" would start a fragment and "?" a query, cutting the path short. The percent
    // sign must be encoded too, or "%d" would read as a broken escape; it becomes "%25d".
    QTest::newRow("URL delimiters") << "/data/a#b?c%d.mp4" << "file:///data/a%23b%3Fc%25d.mp4";
}

void TestReviewLocalPath::fileUrlsAreFullyEncodedAndRoundTrip()
{
    QFETCH(QString, path);
    QFETCH(QString, url);
    QCOMPARE(reviewLocalFileUrl(path), url);
    // Encoding and then decoding must return the exact path, so a name holding a percent sign may
    // be neither decoded twice nor left encoded.
    QCOMPARE(reviewLocalPath(reviewLocalFileUrl(path)), path);
    // Text that is already a web URL is not wrapped into a file URL.
    QVERIFY(reviewLocalFileUrl(QStringLiteral("https://example.org/a")).isEmpty());
}

QTEST_GUILESS_MAIN(TestReviewLocalPath)
#include "tst_reviewlocalpath.moc"
