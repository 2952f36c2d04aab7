#include "evidence/downloadsummaries/downloadedfiledisplayname.h"
#include "evidence/downloadsummaries/downloadsummary.h"
#include "evidence/downloadsummaries/downloadsummarycache.h"
#include "testfiles.h"

#include "report/summaryjsonreader.h"
#include "session/fileinfo.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

// The names stored downloads are shown under, from the summaries the browser
// writes: what qualifies, what falls back, and the process-wide cache that
// parses each summary once per change.
using Setup = std::function<QString(const QString &folder)>;
Q_DECLARE_METATYPE(Setup)

class TestDownloadedFileDisplayName : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void names_data();
    void names();
    void rewriteChangingSizeOrTimeIsNoticed_data();
    void rewriteChangingSizeOrTimeIsNoticed();
    void sameSizeAndTimesNeedTheUpdate();
    void leastRecentlyUsedGoesFirst();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

const QString Stem = QStringLiteral("20261218-101500123UTC");
const QString Fallback = QStringLiteral("shown-as.pdf");

QString timestampStem(const QString &name)
{
    return name.left(21);
}

// A download as the browser stores it: payload, summary, download facts.
QString storeDownload(const QString &folder, const QString &payloadName,
                      const QString &originalName, bool secure = false)
{
    const QString payload = folder + '/' + payloadName;
    if (!writeFile(payload, "downloaded bytes"))
        return {};
    FileInfo info(QFileInfo(payload), nullptr, false);
    const QString summary = info.saveSummaryJson(
        payload, QString(), nullptr, false, QStringLiteral("https://site.test/") + originalName,
        QStringLiteral("site.test"), QStringLiteral("application/pdf"), QString(), false);
    if (summary.isEmpty()
        || !updateDownloadSummary(summary, originalName, timestampStem(payloadName), nullptr,
                                  secure))
        return {};
    return payload;
}

// A summary written as given, "File information" holding these members.
QString writeSummary(const QString &payload, const QJsonObject &information)
{
    const QByteArray document =
        QJsonDocument(QJsonObject{{QStringLiteral("File information"), information}}).toJson();
    return writeFile(payload, "bytes") && writeFile(payload + FileInfo::SummarySuffix, document)
               ? payload
               : QString();
}

QJsonObject facts(const QString &fileName, const QString &stem, const QString &original)
{
    return {{QStringLiteral("File Name"), fileName},
            {QStringLiteral("Download Timestamp"), stem},
            {QStringLiteral("Original File Name"), original}};
}

// A summary whose "File information" object is exactly size bytes long.
QString writeSummaryOfObjectSize(const QString &payload, qint64 size)
{
    const QString name = QFileInfo(payload).fileName();
    const QByteArray head = "{\"File Name\":\"" + name.toUtf8() + "\",\"Download Timestamp\":\""
                            + Stem.toUtf8() + "\",\"Original File Name\":\"big.pdf\",\"pad\":\"";
    const QByteArray object = head + QByteArray(size - head.size() - 2, 'p') + "\"}";
    return writeFile(payload, "bytes")
                   && writeFile(payload + FileInfo::SummarySuffix,
                                "{\"File information\":" + object + "}")
               ? payload
               : QString();
}

int cachedEntries()
{
    QMutexLocker locker(&downloadSummaryCacheMutex());
    return downloadSummaryCache().size();
}

bool isCached(const QString &summary)
{
    QMutexLocker locker(&downloadSummaryCacheMutex());
    return downloadSummaryCache().contains(QFileInfo(summary).absoluteFilePath());
}

} // namespace

void TestDownloadedFileDisplayName::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestDownloadedFileDisplayName::cleanup()
{
    QMutexLocker locker(&downloadSummaryCacheMutex());
    downloadSummaryCache().clear();
}

void TestDownloadedFileDisplayName::names_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("cached");

    const QString pdf = Stem + ".pdf";
    QTest::newRow("stored download") << Setup([pdf](const QString &folder) {
        return storeDownload(folder, pdf, "report.pdf");
    }) << Fallback << Stem + "-report.pdf" << 1;
    QTest::newRow("its summary") << Setup([pdf](const QString &folder) {
        return storeDownload(folder, pdf, "report.pdf") + FileInfo::SummarySuffix;
    }) << Fallback << Stem + "-report.pdf-summary.json" << 1;
    QTest::newRow("secure archive") << Setup([](const QString &folder) {
        return storeDownload(folder, Stem + ".7z", "report.pdf", true);
    }) << Fallback << Stem + ".7z" << 1;
    QTest::newRow("stem and a hyphen") << Setup([](const QString &folder) {
        return writeSummary(folder + '/' + Stem + "-report.pdf",
                            facts(Stem + "-report.pdf", Stem, "report.pdf"));
    }) << Fallback << Fallback << 0;
    QTest::newRow("month 13") << Setup([](const QString &folder) {
        const QString stem = QStringLiteral("20261318-101500123UTC");
        return writeSummary(folder + '/' + stem + ".pdf", facts(stem + ".pdf", stem, "x.pdf"));
    }) << Fallback << Fallback << 0;
    QTest::newRow("empty fallback, no summary") << Setup([pdf](const QString &folder) {
        return writeFile(folder + '/' + pdf, "bytes") ? folder + '/' + pdf : QString();
    }) << "" << pdf << 0;
    QTest::newRow("File Name in another case") << Setup([pdf](const QString &folder) {
        return writeSummary(folder + '/' + pdf, facts(Stem + ".PDF", Stem, "report.pdf"));
    }) << Fallback << Fallback << 1;
    QTest::newRow("other timestamp") << Setup([pdf](const QString &folder) {
        return writeSummary(folder + '/' + pdf,
                            facts(pdf, "20261218-101500124UTC", "report.pdf"));
    }) << Fallback << Fallback << 1;
    QTest::newRow("empty download name") << Setup([pdf](const QString &folder) {
        return writeSummary(folder + '/' + pdf, facts(pdf, Stem, ""));
    }) << Fallback << Fallback << 1;
    QTest::newRow("malformed summary") << Setup([pdf](const QString &folder) {
        return writeFile(folder + '/' + pdf, "bytes")
                       && writeFile(folder + '/' + pdf + FileInfo::SummarySuffix,
                                    "{\"File information\": {\"File Name\": ")
                   ? folder + '/' + pdf
                   : QString();
    }) << Fallback << Fallback << 1;
    QTest::newRow("summary is a link") << Setup([pdf](const QString &folder) {
        const QString real = storeDownload(folder, Stem + ".txt", "report.pdf");
        return writeFile(folder + '/' + pdf, "bytes")
                       && QFile::link(real + FileInfo::SummarySuffix,
                                      folder + '/' + pdf + FileInfo::SummarySuffix)
                   ? folder + '/' + pdf
                   : QString();
    }) << Fallback << Fallback << 0;
    QTest::newRow("summary is a folder") << Setup([pdf](const QString &folder) {
        return QDir().mkpath(folder + '/' + pdf + FileInfo::SummarySuffix) ? folder + '/' + pdf
                                                                           : QString();
    }) << Fallback << Fallback << 0;
    QTest::newRow("object of 4 MiB") << Setup([pdf](const QString &folder) {
        return writeSummaryOfObjectSize(folder + '/' + pdf, SummaryJsonReader::MaxObjectBytes);
    }) << Fallback << Stem + "-big.pdf" << 1;
    QTest::newRow("object one byte more") << Setup([pdf](const QString &folder) {
        return writeSummaryOfObjectSize(folder + '/' + pdf, SummaryJsonReader::MaxObjectBytes + 1);
    }) << Fallback << Fallback << 1;
}

void TestDownloadedFileDisplayName::names()
{
    QFETCH(Setup, setup);
    QFETCH(QString, fallback);
    QFETCH(QString, expected);
    QFETCH(int, cached);
    const QString path = setup(m_dir->path());
    QVERIFY(!path.isEmpty());
    QCOMPARE(downloadedFileDisplayName(path, fallback), expected);
    QCOMPARE(cachedEntries(), cached);
    // Asked again, the cached entry answers the same.
    QCOMPARE(downloadedFileDisplayName(path, fallback), expected);
}

void TestDownloadedFileDisplayName::rewriteChangingSizeOrTimeIsNoticed_data()
{
    QTest::addColumn<bool>("sameSize");
    QTest::newRow("other size") << false;
    QTest::newRow("same size, other modification time") << true;
}

void TestDownloadedFileDisplayName::rewriteChangingSizeOrTimeIsNoticed()
{
    QFETCH(bool, sameSize);
    const QString payload =
        writeSummary(m_dir->filePath(Stem + ".pdf"), facts(Stem + ".pdf", Stem, "first.pdf"));
    QVERIFY(!payload.isEmpty());
    const QString summary = payload + FileInfo::SummarySuffix;
    QCOMPARE(downloadedFileDisplayName(payload, Fallback), Stem + "-first.pdf");
    const QDateTime modified = QFileInfo(summary).lastModified();
    QVERIFY(writeSummary(payload, facts(Stem + ".pdf", Stem, sameSize ? "other.pdf" : "o.pdf"))
            == payload);
    QFile file(summary);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(modified.addSecs(-60), QFileDevice::FileModificationTime));
    file.close();
    QCOMPARE(downloadedFileDisplayName(payload, Fallback),
             Stem + (sameSize ? "-other.pdf" : "-o.pdf"));
}

// A rewrite the file's size and times do not show is seen once the update of
// the download facts drops the entry. Such a rewrite is made here by taking
// the cached entry up to the file as it now is.
void TestDownloadedFileDisplayName::sameSizeAndTimesNeedTheUpdate()
{
    const QString payload = storeDownload(m_dir->path(), Stem + ".pdf", "first.pdf");
    QVERIFY(!payload.isEmpty());
    const QString summary = payload + FileInfo::SummarySuffix;
    QCOMPARE(downloadedFileDisplayName(payload, Fallback), Stem + "-first.pdf");
    QByteArray content = readFile(summary);
    QVERIFY(writeFile(summary, content.replace("first.pdf", "again.pdf")));
    {
        QMutexLocker locker(&downloadSummaryCacheMutex());
        DownloadSummaryCacheEntry *entry =
            downloadSummaryCache().object(QFileInfo(summary).absoluteFilePath());
        QVERIFY(entry);
        const QFileInfo now(summary);
        entry->size = now.size();
        entry->modified = now.lastModified();
        entry->metadataChanged = now.metadataChangeTime();
    }
    QCOMPARE(downloadedFileDisplayName(payload, Fallback), Stem + "-first.pdf");
    QVERIFY(updateDownloadSummary(summary, "third.pdf", Stem, nullptr, false));
    QVERIFY(!isCached(summary));
    QCOMPARE(downloadedFileDisplayName(payload, Fallback), Stem + "-third.pdf");
}

void TestDownloadedFileDisplayName::leastRecentlyUsedGoesFirst()
{
    QStringList payloads;
    for (int i = 0; i < 257; ++i) {
        const QString stem = QStringLiteral("20261218-1015%1UTC").arg(i, 5, 10, QLatin1Char('0'));
        payloads << writeSummary(m_dir->filePath(stem + ".pdf"),
                                 facts(stem + ".pdf", stem, QStringLiteral("n%1.pdf").arg(i)));
        QVERIFY(!payloads.last().isEmpty());
    }
    for (int i = 0; i < 256; ++i)
        QCOMPARE(downloadedFileDisplayName(payloads.at(i), Fallback),
                 payloads.at(i).section('/', -1).left(21) + QStringLiteral("-n%1.pdf").arg(i));
    // The first becomes the most recently used; the second is now the oldest.
    QVERIFY(downloadedFileDisplayName(payloads.at(0), Fallback).endsWith("-n0.pdf"));
    QVERIFY(downloadedFileDisplayName(payloads.at(256), Fallback).endsWith("-n256.pdf"));
    QCOMPARE(cachedEntries(), 256);
    QVERIFY(isCached(payloads.at(0) + FileInfo::SummarySuffix));
    QVERIFY(!isCached(payloads.at(1) + FileInfo::SummarySuffix));
    QVERIFY(isCached(payloads.at(256) + FileInfo::SummarySuffix));
}

QTEST_GUILESS_MAIN(TestDownloadedFileDisplayName)
#include "tst_downloadedfiledisplayname.moc"
