/*
 * Checks how stems such as 20261218-101500123UTC are issued, and how they and the file names built
 * on them are recognised. Issuing depends on two things that are tested apart: the stems handed
 * out earlier, seen with an empty folder, and the names a folder already holds. Where a test needs
 * gaps or expected values, stemAt() and msecsOf() convert between text and milliseconds. The
 * remaining tests are tables that put one input at a time through a function and compare the
 * result.
 */
#include "evidence/downloadsummaries/timestampstem.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/stat.h>

#include <memory>
#include <vector>

// Time-stamp stems of stored downloads, their file names and the rules that
// recognise them, on real folders.
class TestTimestampStem : public QObject
{
    Q_OBJECT

private slots:
    // Gives every test and every row an empty folder, so names taken by one row cannot block stems
    // in the next.
    void init();

    void stemsStrictlyIncrease();
    void stemsStayUniqueAcrossThreads();
    void takenNamesAreSkipped_data();
    void takenNamesAreSkipped();

    void timestampedFileName_data();
    void timestampedFileName();
    void timestampStemOf_data();
    void timestampStemOf();
    void isTimestampStem_data();
    void isTimestampStem();
    void isSafeExtension_data();
    void isSafeExtension();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

// Reads as 18 December 2026, 10:15:00.123, in 21 characters.
const QString Stem = QStringLiteral("20261218-101500123UTC");

// The inverse of msecsOf(). UTC is quoted in the pattern so that it is copied as text and not read
// as format letters.
QString stemAt(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC)
        .toString(QStringLiteral("yyyyMMdd-HHmmsszzz'UTC'"));
}

qint64 msecsOf(const QString &stem)
{
    QDateTime time = QDateTime::fromString(stem, QStringLiteral("yyyyMMdd-HHmmsszzz'UTC'"));
    // fromString() gives a local time. Setting the specification keeps the digits and only
    // declares them to be UTC; without it the result would be off by the machine's offset from
    // UTC.
    time.setTimeSpec(Qt::UTC);
    return time.toMSecsSinceEpoch();
}

// An entry of the given kind at path: "file", "folder", "link" (to a file),
// "dangling" (link to nothing) or "fifo".
bool makeEntry(const QString &kind, const QString &path)
{
    // Opening for writing is enough to create the empty file, and the destructor closes it.
    if (kind == "file") {
        QFile file(path);
        return file.open(QIODevice::WriteOnly);
    }
    if (kind == "folder")
        return QDir().mkdir(path);
    if (kind == "link")
        return QFile::link(QStringLiteral("/etc/hostname"), path);
    // Nothing here creates the target, so whatever follows the link finds no file although the
    // name is taken.
    if (kind == "dangling")
        return QFile::link(path + QStringLiteral(".gone"), path);
    // An unknown kind also ends here and gives false, so a mistyped row fails instead of passing
    // unnoticed.
    return kind == "fifo" && mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

} // namespace

void TestTimestampStem::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestTimestampStem::stemsStrictlyIncrease()
{
    QStringList stems;
    for (int i = 0; i < 300; ++i)
        stems << nextUniqueTimestampStem(m_dir->path());
    bool sameMillisecondSeen = false;
    for (int i = 1; i < stems.size(); ++i) {
        // The :: is needed because inside the class the test slot of the same name hides the
        // function under test.
        QVERIFY2(::isTimestampStem(stems.at(i)), qPrintable(stems.at(i)));
        const qint64 step = msecsOf(stems.at(i)) - msecsOf(stems.at(i - 1));
        QVERIFY2(step >= 1, qPrintable(stems.at(i - 1) + " then " + stems.at(i)));
        // A step of exactly 1 is what a request gets when the clock has not passed the last stem:
        // 101500123 is followed by 101500124.
        sameMillisecondSeen = sameMillisecondSeen || step == 1;
    }
    // Far more requests than milliseconds passed: the clock alone cannot
    // have told them apart.
    QVERIFY(sameMillisecondSeen);
    // Ties the stems to the real clock in UTC; one written in local time would miss by hours in
    // most zones.
    QVERIFY(qAbs(msecsOf(stems.first()) - QDateTime::currentMSecsSinceEpoch()) < 60000);
}

void TestTimestampStem::stemsStayUniqueAcrossThreads()
{
    constexpr int PerThread = 200;
    // Sized before any thread starts and not resized later, so the references held by the threads
    // stay valid. Each thread appends only to its own list, which therefore needs no lock.
    std::vector<QStringList> issued(4);
    std::vector<std::unique_ptr<QThread>> threads;
    for (QStringList &stems : issued) {
        threads.emplace_back(QThread::create([this, &stems] {
            for (int i = 0; i < PerThread; ++i)
                stems << nextUniqueTimestampStem(m_dir->path());
        }));
        threads.back()->start();
    }
    // The lists may be read only once their threads have finished.
    for (const auto &thread : threads)
        QVERIFY(thread->wait(30000));
    QSet<QString> all;
    for (const QStringList &stems : issued) {
        // Comparing text is enough: the digits run from year to millisecond at a fixed width, so
        // text order is time order.
        for (int i = 1; i < stems.size(); ++i)
            QVERIFY(stems.at(i - 1) < stems.at(i));
        all.unite(QSet<QString>(stems.begin(), stems.end()));
    }
    // A set keeps one copy of a duplicate, so 4 times 200 different stems give 800 and a single
    // repeat would give 799.
    QCOMPARE(all.size(), PerThread * int(issued.size()));
}

// The suffix is whatever follows the stem in the taken name. The rows cover none, an extension and
// a continuation without a dot, because any name that begins with the stem blocks it.
void TestTimestampStem::takenNamesAreSkipped_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("file with an extension") << "file"
                                            << ".pdf";
    QTest::newRow("summary") << "file"
                             << ".pdf-summary.json";
    QTest::newRow("file named the stem") << "file"
                                         << "";
    QTest::newRow("other continuation") << "file"
                                        << "-partial";
    QTest::newRow("folder") << "folder"
                            << "";
    QTest::newRow("link") << "link"
                          << ".mp4";
    // A check that follows links would call this name free.
    QTest::newRow("dangling link") << "dangling"
                                   << ".7z";
    QTest::newRow("fifo") << "fifo"
                          << ".part";
}

// Every stem of two seconds is taken, the last few by entries of the row's
// kind: the next stem, asked for at the first of them, is the first free one
// after them (however long the folder took to fill).
void TestTimestampStem::takenNamesAreSkipped()
{
    QFETCH(QString, kind);
    QFETCH(QString, suffix);
    constexpr int Taken = 2000;
    constexpr int OfKind = 5;
    // One past the stem just issued, so the rule that stems must rise does not itself rule out the
    // first candidate.
    const qint64 first = msecsOf(nextUniqueTimestampStem(m_dir->path())) + 1;
    // Fills first to first + 1999, with the row's kind from first + 1995 on. Those five lie
    // directly before the expected stem, so overlooking one would return a stem that is too early.
    for (qint64 at = first; at < first + Taken; ++at) {
        const QString entryKind = at < first + Taken - OfKind ? QStringLiteral("file") : kind;
        QVERIFY(makeEntry(entryKind, m_dir->filePath(stemAt(at) + suffix)));
    }
    QCOMPARE(nextUniqueTimestampStem(m_dir->path(), first), stemAt(first + Taken));
}

void TestTimestampStem::timestampedFileName_data()
{
    QTest::addColumn<QString>("stem");
    QTest::addColumn<QString>("original");
    QTest::addColumn<QString>("expected");
    const QString longest(32, 'x');
    // A backslash separates folders on every system here, and the extension keeps its capitals.
    QTest::newRow("Windows path, case kept")
        << Stem << "C:\\Users\\anna\\report.PDF" << Stem + ".PDF";
    QTest::newRow("last extension") << Stem << "archive.tar.gz" << Stem + ".gz";
    QTest::newRow("several dots") << Stem << "a.b.tar.gz" << Stem + ".gz";
    QTest::newRow("climbing path") << Stem << "../../x.sh" << Stem + ".sh";
    QTest::newRow("backslash climb") << Stem << "..\\..\\x.sh" << Stem + ".sh";
    // A dot at the very start begins no extension, so .bashrc has none while .config.json has
    // json.
    QTest::newRow("dot only first") << Stem << ".bashrc" << Stem;
    QTest::newRow("hidden with extension") << Stem << ".config.json" << Stem + ".json";
    QTest::newRow("no dot") << Stem << "README" << Stem;
    // Only the part after the last separator is searched for a dot.
    QTest::newRow("dot in folder only") << Stem << "site.d/README" << Stem;
    QTest::newRow("trailing dot") << Stem << "name." << Stem;
    QTest::newRow("empty") << Stem << "" << Stem;
    QTest::newRow("32 characters") << Stem << "a." + longest << Stem + "." + longest;
    // An extension that breaks a rule is dropped whole, not shortened: 32 characters are kept, 33
    // leave the bare stem.
    QTest::newRow("33 characters") << Stem << "a." + longest + "y" << Stem;
    QTest::newRow("space") << Stem << "a.p df" << Stem;
    QTest::newRow("query") << Stem << "get.php?id=1" << Stem;
    QTest::newRow("leading underscore") << Stem << "a._x" << Stem;
    QTest::newRow("leading hyphen") << Stem << "a.-x" << Stem;
    QTest::newRow("inner hyphen and underscore") << Stem << "a.b-c_d" << Stem + ".b-c_d";
    QTest::newRow("line break") << Stem << "a.sh\n" << Stem;
    QTest::newRow("non-ASCII") << Stem << "a.pdä" << Stem;
    // Without a valid stem there is no name at all. This one lacks the closing UTC, so the result
    // is empty even though pdf is a good extension.
    QTest::newRow("not a stem") << "20261218-101500123"
                                << "report.pdf"
                                << "";
    QTest::newRow("empty stem") << ""
                                << "report.pdf"
                                << "";
}

void TestTimestampStem::timestampedFileName()
{
    QFETCH(QString, stem);
    QFETCH(QString, original);
    QFETCH(QString, expected);
    QCOMPARE(::timestampedFileName(stem, original), expected);
}

void TestTimestampStem::timestampStemOf_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("expected");
    QTest::newRow("stem alone") << Stem << Stem;
    QTest::newRow("with extension") << Stem + ".pdf" << Stem;
    QTest::newRow("with 7z") << Stem + ".7z" << Stem;
    // What follows the first dot is pdf-summary.json, which holds another dot and so is not a
    // single extension. This keeps summaries from passing as stored payloads.
    QTest::newRow("summary") << Stem + ".pdf-summary.json"
                             << "";
    QTest::newRow("stem summary") << Stem + "-summary.json"
                                  << "";
    QTest::newRow("dot and nothing") << Stem + "."
                                     << "";
    QTest::newRow("two extensions") << Stem + ".tar.gz"
                                    << "";
    QTest::newRow("line break") << Stem + "\n"
                                << "";
    // This row and the next two have the right shape but name a date or time that does not exist,
    // so matching the pattern alone is not enough.
    QTest::newRow("month 13") << "20261318-101500123UTC.pdf"
                              << "";
    QTest::newRow("30 February") << "20260230-101500123UTC"
                                 << "";
    QTest::newRow("hour 24") << "20261218-241500123UTC"
                             << "";
    QTest::newRow("too short") << Stem.left(20) << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestTimestampStem::timestampStemOf()
{
    QFETCH(QString, fileName);
    QFETCH(QString, expected);
    QCOMPARE(::timestampStemOf(fileName), expected);
}

void TestTimestampStem::isTimestampStem_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
    QTest::newRow("stem") << Stem << true;
    // 2024 is a leap year and 2025 is not, so 29 February passes only in this row.
    QTest::newRow("leap day") << "20240229-235959999UTC" << true;
    QTest::newRow("no leap day") << "20250229-000000000UTC" << false;
    QTest::newRow("minute 60") << "20261218-106000000UTC" << false;
    QTest::newRow("lower-case utc") << "20261218-101500123utc" << false;
    QTest::newRow("trailing line break") << Stem + "\n" << false;
    // A space plus 20 characters makes 21 again, so length alone cannot reject it. The x in the
    // last row fills up the missing hyphen in the same way.
    QTest::newRow("leading space") << " " + Stem.left(20) << false;
    // Unicode counts these as digits too; only 0 to 9 may pass.
    QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("٢٠٢٦١٢١٨-101500123UTC") << false;
    QTest::newRow("missing hyphen") << "20261218101500123UTCx" << false;
}

void TestTimestampStem::isTimestampStem()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(::isTimestampStem(text), expected);
}

// Accepted are 1 to 32 ASCII letters, digits, hyphens and underscores, of which the first must be
// a letter or digit.
void TestTimestampStem::isSafeExtension_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
    QTest::newRow("pdf") << "pdf" << true;
    QTest::newRow("upper case") << "MP4" << true;
    QTest::newRow("digit first") << "7z" << true;
    QTest::newRow("one character") << "c" << true;
    QTest::newRow("32 characters") << QString(32, 'a') << true;
    QTest::newRow("33 characters") << QString(33, 'a') << false;
    QTest::newRow("inner signs") << "x_y-z" << true;
    QTest::newRow("leading underscore") << "_x" << false;
    QTest::newRow("leading hyphen") << "-x" << false;
    QTest::newRow("dot") << "tar.gz" << false;
    QTest::newRow("slash") << "x/y" << false;
    QTest::newRow("backslash") << "x\\y" << false;
    QTest::newRow("space") << "p df" << false;
    // In a regular expression $ also matches before a final line break, so a pattern ending in it
    // would let this through.
    QTest::newRow("trailing line break") << "sh\n" << false;
    QTest::newRow("non-ASCII letter") << "pdä" << false;
    QTest::newRow("empty") << "" << false;
}

void TestTimestampStem::isSafeExtension()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(::isSafeExtension(text), expected);
}

QTEST_GUILESS_MAIN(TestTimestampStem)
#include "tst_timestampstem.moc"
