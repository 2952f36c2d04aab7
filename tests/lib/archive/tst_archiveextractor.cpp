#include "archive/bit7zwrapper.h"

#include "testarchive.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Entries of a hand-made ZIP: name, content, and whether it is a symbolic link.
struct ZipEntry
{
    QString name;
    QByteArray content;
    bool link = false;
};
using ZipEntries = QList<ZipEntry>;

class TestArchiveExtractor : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void hostileArchivesWriteNothing_data();
    void hostileArchivesWriteNothing();
    void linkInDestinationRefused();
    void harmlessOddPaths();
    void wholeArchiveVerified();
    void filterCountsExcluded_data();
    void filterCountsExcluded();
    void extractFile_data();
    void extractFile();
    void extractFiles_data();
    void extractFiles();
    void sizeMismatchFailsVerification();
    void wrongPasswordFails();
    void cancelStops();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QString makeZip(const ZipEntries &entries, const QString &name = "test.zip");
    QString makeEvidenceZip(const QString &password = {});
    QByteArray readFile(const QString &name) const;
    QStringList filesBelow(const QString &folder) const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestArchiveExtractor::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// TestArchive writes any entry name we want, hostile ones included.
QString TestArchiveExtractor::makeZip(const ZipEntries &entries, const QString &name)
{
    QList<TestArchive::Member> members;
    for (const ZipEntry &entry : entries) {
        if (entry.link)
            members << TestArchive::Member::symbolicLink(entry.name, QString::fromUtf8(entry.content));
        else if (entry.name.endsWith('/'))
            members << TestArchive::Member::directory(entry.name);
        else
            members << TestArchive::Member::file(entry.name, entry.content);
    }
    QFile zip(path(name));
    const QByteArray bytes = TestArchive::zip(members);
    if (!zip.open(QIODevice::WriteOnly) || zip.write(bytes) != bytes.size())
        return {};
    return path(name);
}

// Evidences/a.txt, Evidences/b.log, report.txt, and the folder Evidences/.
QString TestArchiveExtractor::makeEvidenceZip(const QString &password)
{
    QDir().mkpath(path("src/Evidences"));
    for (const auto &[name, content] : {std::pair{"src/Evidences/a.txt", "alpha"},
                                        std::pair{"src/Evidences/b.log", "bravo log"},
                                        std::pair{"src/report.txt", "report"}}) {
        QFile file(path(name));
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(content);
    }
    QProcess create;
    create.setWorkingDirectory(path("src"));
    QStringList arguments{"a", "-tzip", "-bso0", path("evidence.zip"), "Evidences", "report.txt"};
    if (!password.isEmpty())
        arguments.insert(1, "-p" + password);
    create.start("7zz", arguments);
    create.waitForFinished();
    return create.exitCode() == 0 ? path("evidence.zip") : QString();
}

QByteArray TestArchiveExtractor::readFile(const QString &name) const
{
    QFile in(path(name));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
}

QStringList TestArchiveExtractor::filesBelow(const QString &folder) const
{
    QStringList found;
    QList<QString> pending{path(folder)};
    while (!pending.isEmpty()) {
        const QDir dir(pending.takeLast());
        for (const QFileInfo &info :
             dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            found.append(QDir(path(folder)).relativeFilePath(info.filePath()));
            if (info.isDir() && !info.isSymLink())
                pending.append(info.filePath());
        }
    }
    found.sort();
    return found;
}

void TestArchiveExtractor::hostileArchivesWriteNothing_data()
{
    QTest::addColumn<ZipEntries>("entries");
    QTest::addColumn<QString>("line");

    const ZipEntry good{"good.txt", "good"};
    const QString parent = "unsafe parent path component";
    const QString unsafe = "unsafe archive entry path";
    QTest::newRow("parent") << ZipEntries{good, {"../evil.txt", "x"}} << parent;
    QTest::newRow("nested parent") << ZipEntries{good, {"a/../../evil.txt", "x"}} << parent;
    QTest::newRow("windows parent") << ZipEntries{good, {"..\\evil.txt", "x"}} << parent;
    QTest::newRow("absolute") << ZipEntries{good, {"/tmp/evil.txt", "x"}} << unsafe;
    QTest::newRow("drive") << ZipEntries{good, {"C:/evil.txt", "x"}} << unsafe;
    QTest::newRow("colon") << ZipEntries{good, {"a:b", "x"}} << unsafe;
    QTest::newRow("link to a file")
        << ZipEntries{good, {"lnk", "/etc/passwd", true}} << "archive entry is a link";
    QTest::newRow("link then through it")
        << ZipEntries{good, {"d", "/tmp", true}, {"d/evil.txt", "x"}} << "archive entry is a link";
}

void TestArchiveExtractor::hostileArchivesWriteNothing()
{
    QFETCH(ZipEntries, entries);
    QFETCH(QString, line);

    const QString zip = makeZip(entries);
    QVERIFY(!zip.isEmpty());
    Bit7zWrapper wrapper("test");
    const QRegularExpression refusal("^Bit7zWrapper::extractDirectory " + line);
    QTest::ignoreMessage(QtCriticalMsg, refusal);
    QVERIFY(!wrapper.extractDirectory(zip, path("out"), QString(), {}));
    QTest::ignoreMessage(QtCriticalMsg, refusal);
    QVERIFY(!wrapper.extractFile(zip, "good.txt", path("out"), QString(), {}));
    QTest::ignoreMessage(QtCriticalMsg, refusal);
    QVERIFY(!wrapper.extractFiles(zip, {0}, path("out"), QString(), {}));
    QTest::ignoreMessage(QtCriticalMsg, refusal);
    QVERIFY(!wrapper.extractDirectory(zip, path("out"), QString(), {},
                                      [](const QString &) { return false; }, nullptr));
    QVERIFY(!QFileInfo::exists(path("out")));
    QVERIFY(!QFileInfo::exists(path("evil.txt")));
    QVERIFY(!QFileInfo::exists("/tmp/evil.txt"));
}

void TestArchiveExtractor::linkInDestinationRefused()
{
    const QString zip = makeZip({{"sub/x.txt", "x"}});
    QVERIFY(QDir().mkpath(path("out")) && QDir().mkpath(path("elsewhere")));
    QVERIFY(QFile::link(path("elsewhere"), path("out/sub")));
    Bit7zWrapper wrapper("test");
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("archive entry escapes destination"));
    QVERIFY(!wrapper.extractDirectory(zip, path("out"), QString(), {}));
    QCOMPARE(filesBelow("elsewhere"), QStringList());
}

void TestArchiveExtractor::harmlessOddPaths()
{
    const QString zip = makeZip({{"a/./b.txt", "dot"}, {"a//c.txt", "double"},
                                 {"d\\e.txt", "backslash"}, {"dir/", ""}});
    Bit7zWrapper wrapper("test");
    QVERIFY(wrapper.extractDirectory(zip, path("out"), QString(), {}));
    QCOMPARE(readFile("out/a/b.txt"), QByteArray("dot"));
    QCOMPARE(readFile("out/a/c.txt"), QByteArray("double"));
    QCOMPARE(readFile("out/d\\e.txt"), QByteArray("backslash"));
    QVERIFY(QFileInfo(path("out/dir")).isDir());
}

void TestArchiveExtractor::wholeArchiveVerified()
{
    const QString zip = makeEvidenceZip();
    QVERIFY(!zip.isEmpty());
    QDir().mkpath(path("out/Evidences"));
    QFile older(path("out/Evidences/a.txt"));
    QVERIFY(older.open(QIODevice::WriteOnly) && older.write("older and longer") > 0);
    older.close();
    QList<quint64> seen;
    Bit7zWrapper wrapper("test");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Bit7zWrapper::extractDirectory "
                                                          "verified .*files 3 bytes 20$"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Bit7zWrapper::extractDirectory done"
                                                          " .*excludedItems 0 outputFiles 3"));
    QVERIFY(wrapper.extractDirectory(zip, path("out"), QString(), [&seen](quint64 percent) {
        seen.append(percent);
        return true;
    }));
    QCOMPARE(readFile("out/Evidences/a.txt"), QByteArray("alpha"));
    QCOMPARE(readFile("out/report.txt"), QByteArray("report"));
    QCOMPARE(seen.last(), 100u);
    QVERIFY(std::is_sorted(seen.cbegin(), seen.cend()));
}

void TestArchiveExtractor::filterCountsExcluded_data()
{
    QTest::addColumn<QString>("excluded");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<quint64>("count");
    QTest::addColumn<QList<quint64>>("lastPercent");

    const QList<quint64> hundred{100};
    QTest::newRow("logs left out") << ".*\\.log" << QStringList{"Evidences", "Evidences/a.txt",
                                                                 "report.txt"}
                                   << quint64(1) << hundred;
    // Only the folder is left, which has no bytes to report.
    QTest::newRow("every file left out") << ".*" << QStringList{"Evidences"} << quint64(3)
                                         << QList<quint64>{};
    QTest::newRow("nothing left out")
        << "none" << QStringList{"Evidences", "Evidences/a.txt", "Evidences/b.log", "report.txt"}
        << quint64(0) << hundred;
}

void TestArchiveExtractor::filterCountsExcluded()
{
    QFETCH(QString, excluded);
    QFETCH(QStringList, files);
    QFETCH(quint64, count);
    QFETCH(QList<quint64>, lastPercent);

    const QString zip = makeEvidenceZip();
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(excluded));
    QStringList offered;
    quint64 excludedItems = 99;
    QList<quint64> seen;
    Bit7zWrapper wrapper("test");
    QVERIFY(wrapper.extractDirectory(
        zip, path("out"), QString(),
        [&seen](quint64 percent) {
            seen.append(percent);
            return true;
        },
        [&](const QString &entry) {
            offered.append(entry);
            return pattern.match(entry).hasMatch();
        },
        &excludedItems));
    QCOMPARE(filesBelow("out"), files);
    QCOMPARE(excludedItems, count);
    QVERIFY(!offered.contains("Evidences")); // folders are never offered to the filter
    QCOMPARE(seen.mid(seen.size() - 1), lastPercent);
}

void TestArchiveExtractor::extractFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("line");

    QTest::newRow("one file") << "Evidences/a.txt" << true
                              << QStringList{"Evidences", "Evidences/a.txt"} << "extractFile done";
    QTest::newRow("wildcard alone is not an entry")
        << "Evidences/*" << false << QStringList{"Evidences", "Evidences/a.txt", "Evidences/b.log"}
        << "extractFile requested entry was not found";
    QTest::newRow("no match") << "missing.txt" << false << QStringList{} << "extractFile error";
    QTest::newRow("empty name") << "" << false << QStringList{} << "extractFile error";
    QTest::newRow("other letter case") << "REPORT.TXT" << false << QStringList{}
                                       << "extractFile error";
}

void TestArchiveExtractor::extractFile()
{
    QFETCH(QString, name);
    QFETCH(bool, ok);
    QFETCH(QStringList, files);
    QFETCH(QString, line);

    const QString zip = makeEvidenceZip();
    Bit7zWrapper wrapper("test");
    QTest::ignoreMessage(ok ? QtWarningMsg : QtCriticalMsg,
                         QRegularExpression("^Bit7zWrapper::" + QRegularExpression::escape(line)));
    QCOMPARE(wrapper.extractFile(zip, name, path("out"), QString(), {}), ok);
    QCOMPARE(filesBelow("out"), files);
}

void TestArchiveExtractor::extractFiles_data()
{
    QTest::addColumn<QList<quint32>>("indices");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("line");

    QTest::newRow("two files") << QList<quint32>{1, 3} << true
                               << QStringList{"dir", "dir/b.txt", "x.txt"} << "extractFiles done";
    QTest::newRow("a folder alone") << QList<quint32>{0} << true << QStringList{"dir"}
                                    << "extractFiles done";
    QTest::newRow("none") << QList<quint32>{} << false << QStringList{}
                          << "extractFiles error .*Cannot extract items";
    QTest::newRow("out of range") << QList<quint32>{1, 9} << false
                                  << QStringList{"dir", "dir/b.txt"}
                                  << "archive item index is out of range 9 items 5";
    QTest::newRow("a name used twice") << QList<quint32>{4} << false << QStringList{}
                                       << "extractFiles ambiguous archive entry";
}

void TestArchiveExtractor::extractFiles()
{
    QFETCH(QList<quint32>, indices);
    QFETCH(bool, ok);
    QFETCH(QStringList, files);
    QFETCH(QString, line);

    const QString zip = makeZip({{"dir/", ""}, {"dir/b.txt", "b"}, {"dir/c.txt", "c"},
                                 {"x.txt", "x"}, {"dir/c.txt", "second c"}});
    Bit7zWrapper wrapper("test");
    QTest::ignoreMessage(ok ? QtWarningMsg : QtCriticalMsg, QRegularExpression(line));
    const std::vector<quint32> selection(indices.cbegin(), indices.cend());
    QCOMPARE(wrapper.extractFiles(zip, selection, path("out"), QString(), {}), ok);
    QCOMPARE(filesBelow("out"), files);
}

void TestArchiveExtractor::sizeMismatchFailsVerification()
{
    // 7-Zip lists a line break in a name as "_" but writes the name as it is.
    const QString zip = makeZip({{"two\nlines.txt", "content"}});
    Bit7zWrapper wrapper("test");
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^Bit7zWrapper::extractDirectory file verification "
                                            "failed .*existsAsFile false expectedBytes 7 "
                                            "actualBytes -1$"));
    QVERIFY(!wrapper.extractDirectory(zip, path("out"), QString(), {}));
}

void TestArchiveExtractor::wrongPasswordFails()
{
    const QString zip = makeEvidenceZip("right");
    Bit7zWrapper wrapper("test");
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Bit7zWrapper::extractDirectory "
                                                           "error .*Wrong password"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("trying workaround"));
    QVERIFY(!wrapper.extractDirectory(zip, path("out"), "wrong", {}));
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Bit7zWrapper::extractFile error"));
    QVERIFY(!wrapper.extractFile(zip, "report.txt", path("out2"), "wrong", {}));
    QVERIFY(wrapper.extractFile(zip, "report.txt", path("out3"), "right", {}));
    QCOMPARE(readFile("out3/report.txt"), QByteArray("report"));
}

void TestArchiveExtractor::cancelStops()
{
    QDir().mkpath(path("big"));
    QFile big(path("big/big.bin"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    QVERIFY(big.write(QByteArray(96 * 1024 * 1024, 'b')) > 0);
    big.close();
    Bit7zWrapper wrapper("test");
    QVERIFY(wrapper.compressDirectory(path("big"), path("big.zip"), QString(), {}));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Bit7zWrapper::extractDirectory "
                                                          "cancelled"));
    QVERIFY(!wrapper.extractDirectory(path("big.zip"), path("out"), QString(),
                                      [](quint64) { return false; }));
}

QTEST_GUILESS_MAIN(TestArchiveExtractor)
#include "tst_archiveextractor.moc"
