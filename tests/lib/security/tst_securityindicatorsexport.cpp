/*
 * Checks the CSV quoting and the formula guard by tables, then saves real files and reads them
 * back. indicatorsCsv() builds its documents with the same functions the tables test, and the save
 * tests write them to a temporary folder, a read-only mount or a full file system. The two special
 * places are shared by all rows: they are set up once, the full one is emptied before each row,
 * and rows whose place is unavailable are skipped.
 */
#include "security/securityindicatorsexport.h"

#include "bindmount.h"
#include "fullfilesystem.h"
#include "testfiles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

// The CSV fields, the formula neutralising and the atomic save: refused
// locations, the byte order mark, replaced files, and failed opens, writes and
// commits (on a read-only mount and a really full disk) that keep the old file.
// python3's csv module reads the saved documents back.
class TestSecurityIndicatorsExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void csvField_data();
    void csvField();
    void spreadsheetSafeValue_data();
    void spreadsheetSafeValue();
    void refusesLocation_data();
    void refusesLocation();
    void saves_data();
    void saves();
    void failedSaveKeepsTarget_data();
    void failedSaveKeepsTarget();
    void readsBackInPython_data();
    void readsBackInPython();

private:
    void prepareReadOnlyFolder();

    // Held by pointer so that it is created in initTestCase() and not with the test object.
    std::unique_ptr<FullFileSystem> m_full;
    // Declared before the mount, which must go first.
    QTemporaryDir m_readOnly;
    std::unique_ptr<BindMount> m_readOnlyMount;
    // Empty while the read-only mount is usable; otherwise the text with which the read-only rows
    // are skipped.
    QString m_readOnlyReason;
};

namespace {

using Rows = QList<QStringList>;

// Three bytes long; the tests that add 3 to a size or cut with mid(3) rely on that.
const QByteArray Bom = QByteArrayLiteral("\xEF\xBB\xBF");
const QByteArray OldContent = "the former content\r\n";
const QString TargetName = QStringLiteral("indicators.csv");
const QString Header =
    QStringLiteral("\"type\",\"spreadsheet_safe_value\",\"value_utf8_base64\"\r\n");

// The whole map of a refused save. Since complete maps are compared, a "bytes" key in a refusal
// would fail too.
QVariantMap failure(const QString &error)
{
    return {{QStringLiteral("valid"), false},
            {QStringLiteral("result"), QString()},
            {QStringLiteral("error"), error}};
}

// The text of a system error depends on the platform and locale, so rows carry the error code and
// the text is looked up when the test runs.
QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Hidden and system entries are included so that a leftover temporary file shows up whatever its
// name; on Unix the System filter is also what lists the pipe.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                  | QDir::NoDotAndDotDot);
}

// The document the indicator extraction builds: the header, then one line per
// kind and value.
QString indicatorsCsv(const Rows &indicators)
{
    using namespace SecurityIndicatorsExport;
    QString csv = Header;
    for (const QStringList &indicator : indicators) {
        const QString &value = indicator.at(1);
        // The Base64 column holds the value as it was, not the guarded one, so the original can be
        // recovered: "=x" is written as "'=x" and "PXg=".
        csv += csvField(indicator.at(0)) + QLatin1Char(',') + csvField(spreadsheetSafeValue(value))
               + QLatin1Char(',') + csvField(QString::fromLatin1(value.toUtf8().toBase64()))
               + QStringLiteral("\r\n");
    }
    return csv;
}

// The record ends of a CSV document, outside quoted fields: each must be CR LF.
// The number of records, or -1 at a bare CR or LF outside quotes.
int crLfRecords(const QByteArray &bytes)
{
    int records = 0;
    bool quoted = false;
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        const char c = bytes.at(at);
        // A doubled quote inside a field flips the state twice and so leaves it quoted. For "a""b"
        // followed by CR LF, four flips end outside the quotes and one record is counted. The LF
        // of a counted pair is skipped, or the next turn would take it for a bare one; a CR as the
        // very last byte gives -1.
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == '\r' && bytes.mid(at + 1, 1) == "\n")
            ++records, ++at;
        else if (!quoted && (c == '\r' || c == '\n'))
            return -1;
    }
    // Only ended records are counted: a last line without CR LF adds nothing, which makes the
    // total too low for the caller.
    return records;
}

// The rows python3's csv module reads from the file, each with the decoded
// Base64 of its third field appended.
Rows pythonRows(const QString &path)
{
    // "utf-8-sig" drops one leading byte order mark, and newline="" keeps line breaks inside
    // fields as they are. The header row is left out of the decoding, so it keeps three columns
    // while the others get four. validate=True makes stray characters in the Base64 an error
    // instead of skipping them.
    static const char *const Script = R"(import base64, csv, json, sys
with open(sys.argv[1], encoding="utf-8-sig", newline="") as f:
    rows = list(csv.reader(f))
for row in rows[1:]:
    row.append(base64.b64decode(row[2], validate=True).decode("utf-8"))
json.dump(rows, sys.stdout)
)";
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QLatin1String(Script), path});
    // A python3 that does not start, takes over a minute or exits with an error gives an empty
    // list. That cannot pass as a result, because the expected rows always include the header.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardError();
        return {};
    }
    Rows rows;
    const QJsonArray array = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    for (const QJsonValue &row : array)
        rows.append(row.toVariant().toStringList());
    return rows;
}

} // namespace

// A mount that cannot be set up is no failure here; its reason is kept, and the rows that need it
// are skipped.
void TestSecurityIndicatorsExport::initTestCase()
{
    // Both mount namespaces before any thread starts.
    m_full = std::make_unique<FullFileSystem>();
    prepareReadOnlyFolder();
}

void TestSecurityIndicatorsExport::prepareReadOnlyFolder()
{
    // The old target has to be written now, as the folder takes no more files once it is
    // read-only.
    QVERIFY(writeFile(m_readOnly.filePath(TargetName), OldContent));
    // Binding the folder onto itself makes it a mount point, which a remount requires. With
    // MS_BIND the remount changes only the flags of this mount, so the file system around it stays
    // writable.
    m_readOnlyMount = std::make_unique<BindMount>(m_readOnly.path(), m_readOnly.path());
    if (!m_readOnlyMount->available()) {
        m_readOnlyReason = m_readOnlyMount->reason();
        return;
    }
    // Root writes anywhere but on a read-only mount.
    if (mount(nullptr, QFile::encodeName(m_readOnly.path()).constData(), nullptr,
              MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr)
        != 0)
        m_readOnlyReason = QStringLiteral("Remounting read-only failed: ") + systemError(errno);
}

// Qt Test calls this before every data row, so the rows that fill the disk do not build on each
// other.
void TestSecurityIndicatorsExport::init()
{
    if (m_full->available())
        m_full->empty();
}

void TestSecurityIndicatorsExport::csvField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");

    QTest::newRow("empty") << QString() << QStringLiteral("\"\"");
    QTest::newRow("plain") << QStringLiteral("example.com") << QStringLiteral("\"example.com\"");
    QTest::newRow("inner quote") << QStringLiteral("a\"b") << QStringLiteral("\"a\"\"b\"");
    // Each inner quote is doubled and the field gets two outer ones: two quotes become six.
    QTest::newRow("only quotes") << QStringLiteral("\"\"") << QStringLiteral("\"\"\"\"\"\"");
    QTest::newRow("quotes at the ends")
        << QStringLiteral("\"x\"") << QStringLiteral("\"\"\"x\"\"\"");
    QTest::newRow("comma") << QStringLiteral("a,b") << QStringLiteral("\"a,b\"");
    // Line breaks are kept as they are, not turned into one kind.
    QTest::newRow("line breaks") << QStringLiteral("a\r\nb\nc\rd")
                                 << QStringLiteral("\"a\r\nb\nc\rd\"");
    QTest::newRow("apostrophe and blanks")
        << QStringLiteral(" 'x' ") << QStringLiteral("\" 'x' \"");
    QTest::newRow("non-ASCII") << QString::fromUcs4(U"\u00e9\U0001F600")
                               << QString::fromUcs4(U"\"\u00e9\U0001F600\"");
}

void TestSecurityIndicatorsExport::csvField()
{
    QFETCH(QString, text);
    QFETCH(QString, field);

    QCOMPARE(SecurityIndicatorsExport::csvField(text), field);
}

void TestSecurityIndicatorsExport::spreadsheetSafeValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("safe");

    // The + binds tighter than <<, so the second column receives the joined string: "-5" is
    // expected as "'-5".
    const auto neutralised = [](const char *name, const QString &text) {
        QTest::newRow(name) << text << QLatin1Char('\'') + text;
    };
    const auto unchanged = [](const char *name, const QString &text) {
        QTest::newRow(name) << text << text;
    };
    neutralised("formula", QStringLiteral("=SUM(A1)"));
    neutralised("equals alone", QStringLiteral("="));
    neutralised("minus", QStringLiteral("-5"));
    neutralised("plus", QStringLiteral("+1"));
    neutralised("at sign", QStringLiteral("@user.example"));
    neutralised("tab", QStringLiteral("\tx"));
    neutralised("line feed", QStringLiteral("\nx"));
    neutralised("carriage return", QStringLiteral("\rx"));
    neutralised("command formula", QStringLiteral("=cmd|'/c calc'!A1"));
    unchanged("empty", QString());
    unchanged("minus inside", QStringLiteral("1-2"));
    unchanged("equals inside", QStringLiteral("a=b"));
    // Only the very first character decides. Neither a leading blank nor an earlier line is
    // skipped in search of a formula.
    unchanged("formula after a blank", QStringLiteral(" =1+1"));
    unchanged("formula after a line", QStringLiteral("x\n=1+1"));
    // An apostrophe already there is not doubled, so "=x" and "'=x" give the same guarded text;
    // only the Base64 column tells them apart.
    unchanged("apostrophe first", QStringLiteral("'=x"));
    unchanged("domain", QStringLiteral("example.com"));
    unchanged("full-width equals", QStringLiteral("\uff1d1"));
}

void TestSecurityIndicatorsExport::spreadsheetSafeValue()
{
    QFETCH(QString, text);
    QFETCH(QString, safe);

    QCOMPARE(SecurityIndicatorsExport::spreadsheetSafeValue(text), safe);
}

void TestSecurityIndicatorsExport::refusesLocation_data()
{
    QTest::addColumn<QString>("relativePath");
    // Absolute rows are placed inside the temporary folder; the others are passed exactly as
    // written.
    QTest::addColumn<bool>("absolute");

    QTest::newRow("empty") << QString() << false;
    QTest::newRow("relative") << TargetName << false;
    QTest::newRow("relative in a folder") << QStringLiteral("folder/") + TargetName << false;
    QTest::newRow("existing folder") << QStringLiteral("folder") << true;
    QTest::newRow("existing folder, dot") << QStringLiteral("folder/.") << true;
    // The pipe exists but is not a regular file, so it must be neither opened nor replaced.
    QTest::newRow("existing pipe") << QStringLiteral("pipe") << true;
    QTest::newRow("missing parent") << QStringLiteral("missing/") + TargetName << true;
    QTest::newRow("parent is a file") << QStringLiteral("file.txt/") + TargetName << true;
    // The separator makes this a folder's name, even though nothing called new.csv exists.
    QTest::newRow("trailing separator") << QStringLiteral("new.csv/") << true;
    QTest::newRow("trailing separator, folder") << QStringLiteral("folder/") << true;
}

void TestSecurityIndicatorsExport::refusesLocation()
{
    QFETCH(QString, relativePath);
    QFETCH(bool, absolute);
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("folder")));
    QVERIFY(writeFile(folder.filePath(QStringLiteral("file.txt")), OldContent));
    QCOMPARE(mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("pipe"))).constData(), 0600),
             0);
    const QStringList before = entries(folder.path());
    // A relative path would name a file in the current folder: make that one the fixture.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder.path()));
    const QString path = absolute ? folder.filePath(relativePath) : relativePath;

    const QVariantMap result = SecurityIndicatorsExport::saveUtf8Csv(indicatorsCsv({}), path);
    // Restored before the first comparison: a failing QCOMPARE returns at once and would leave the
    // process in a folder that is about to be deleted.
    QVERIFY(QDir::setCurrent(previous));

    QCOMPARE(result, failure(QStringLiteral("Choose a valid CSV file location.")));
    QCOMPARE(entries(folder.path()), before);
    // The listing above covers the top level only, so a file put inside the subfolder needs its
    // own check.
    QVERIFY(entries(folder.filePath(QStringLiteral("folder"))).isEmpty());
    QCOMPARE(readFile(folder.filePath(QStringLiteral("file.txt"))), OldContent);
}

void TestSecurityIndicatorsExport::saves_data()
{
    QTest::addColumn<QString>("csv");
    QTest::addColumn<bool>("existing");

    const QString indicators =
        indicatorsCsv({{QStringLiteral("ipv4"), QStringLiteral("10.0.0.1")},
                       {QStringLiteral("url"), QStringLiteral("=HYPERLINK(\"x\",\"y,z\")")}});
    for (const bool existing : {false, true}) {
        const char *target = existing ? "replacing" : "new";
        QTest::addRow("indicators, %s", target) << indicators << existing;
        // Here bytes and characters differ: the text has 21 UTF-16 units but 24 UTF-8 bytes, so 27
        // bytes with the mark must be reported.
        QTest::addRow("non-ASCII, %s", target)
            << QString::fromUcs4(U"\"caf\u00e9.example\",\"\U0001F600\"\r\n") << existing;
        // Even an empty text gives a file, made up of the three bytes of the mark.
        QTest::addRow("empty text, %s", target) << QString() << existing;
    }
    // Beyond the file's write buffer, and shorter than the content it replaces.
    QTest::newRow("large") << QString(100000, QLatin1Char('x')) << false;
}

void TestSecurityIndicatorsExport::saves()
{
    QFETCH(QString, csv);
    QFETCH(bool, existing);
    QTemporaryDir folder;
    const QString path = folder.filePath(TargetName);
    // At 50,020 bytes the old file is longer than any text that replaces it, so writing over it in
    // place would leave a tail behind.
    if (existing)
        QVERIFY(writeFile(path, OldContent + QByteArray(50000, 'o')));

    const QVariantMap result = SecurityIndicatorsExport::saveUtf8Csv(csv, path);

    const QByteArray utf8 = csv.toUtf8();
    const QVariantMap expected = {
        {QStringLiteral("valid"), true},
        {QStringLiteral("result"), QDir::toNativeSeparators(path)},
        {QStringLiteral("error"), QString()},
        {QStringLiteral("bytes"), qint64(utf8.size() + 3)},
    };
    QCOMPARE(result, expected);
    // Numeric variants of different types can compare equal, so the map comparison alone would not
    // notice a count stored as int.
    QCOMPARE(result.value(QStringLiteral("bytes")).typeId(), QMetaType::LongLong);
    const QByteArray saved = readFile(path);
    QVERIFY(saved.startsWith(Bom));
    QCOMPARE(saved, Bom + utf8);
    // The target must be the only entry; a temporary file left by the save would show here.
    QCOMPARE(entries(folder.path()), QStringList{TargetName});
}

void TestSecurityIndicatorsExport::failedSaveKeepsTarget_data()
{
    QTest::addColumn<bool>("onFullDisk");
    QTest::addColumn<bool>("existing");
    // Passed to fill() on the full-disk rows; the read-only rows do not use it.
    QTest::addColumn<qint64>("spare");
    // The length of the one value in the document, which appears there both as text and as Base64:
    // 40000 gives 40000 + 53336 characters, while 100 gives a document of about 300 bytes.
    QTest::addColumn<int>("valueSize");
    QTest::addColumn<QString>("error");
    // The system error the message must name; 0 when the save file words it itself.
    QTest::addColumn<int>("cause");

    const QString open = QStringLiteral("Unable to open the CSV file: ");
    const QString write = QStringLiteral("Unable to write the CSV file: ");
    const QString save = QStringLiteral("Unable to save the CSV file: ");
    QTest::newRow("open, read-only folder, existing target")
        << false << true << 0LL << 100 << open << 0;
    QTest::newRow("open, read-only folder, no target")
        << false << false << 0LL << 100 << open << EROFS;
    for (const bool existing : {false, true}) {
        const char *target = existing ? "existing target" : "no target";
        // Larger than the write buffer: the write itself comes short.
        QTest::addRow("write, full disk, %s", target)
            << true << existing << 4096LL << 40000 << write << ENOSPC;
        // Held in the buffer: only the commit's flush meets the full disk.
        QTest::addRow("commit, full disk, %s", target)
            << true << existing << 0LL << 100 << save << ENOSPC;
    }
}

void TestSecurityIndicatorsExport::failedSaveKeepsTarget()
{
    QFETCH(bool, onFullDisk);
    QFETCH(bool, existing);
    QFETCH(qint64, spare);
    QFETCH(int, valueSize);
    QFETCH(QString, error);
    QFETCH(int, cause);
    if (!onFullDisk && !m_readOnlyReason.isEmpty())
        QSKIP(qPrintable(m_readOnlyReason));
    if (onFullDisk && !m_full->available())
        QSKIP(qPrintable(m_full->reason()));
    // The read-only folder holds its target from the start.
    const QString name = existing || onFullDisk ? TargetName : QStringLiteral("new.csv");
    const QString path = onFullDisk ? m_full->filePath(name) : m_readOnly.filePath(name);
    // Written before the disk is filled, because afterwards there would be no room for it.
    if (onFullDisk && existing)
        QVERIFY(writeFile(path, OldContent));
    const auto listing = [&] {
        return onFullDisk ? m_full->entries() : entries(m_readOnly.path());
    };
    const QStringList before = listing();
    if (onFullDisk)
        QVERIFY(m_full->fill(spare));
    const QString csv = indicatorsCsv({{QStringLiteral("domain"), QString(valueSize, 'd')}});

    const QVariantMap result = SecurityIndicatorsExport::saveUtf8Csv(csv, path);

    QCOMPARE(result.value(QStringLiteral("valid")), QVariant(false));
    QCOMPARE(result.value(QStringLiteral("result")), QVariant(QString()));
    // The byte count belongs to successful saves only.
    QVERIFY(!result.contains(QStringLiteral("bytes")));
    const QString message = result.value(QStringLiteral("error")).toString();
    // The prefix tells which step failed, and some reason must follow it; the prefix alone does
    // not pass.
    QVERIFY2(message.startsWith(error) && message.size() > error.size(), qPrintable(message));
    if (cause != 0)
        QVERIFY2(message.contains(systemError(cause)), qPrintable(message));
    // The listing must be the same as before the save, so neither a new target nor a temporary
    // file may remain.
    QCOMPARE(listing(), before);
    if (existing)
        QCOMPARE(readFile(path), OldContent);
}

void TestSecurityIndicatorsExport::readsBackInPython_data()
{
    QTest::addColumn<Rows>("indicators");

    QTest::newRow("one address") << Rows{{QStringLiteral("ipv4"), QStringLiteral("10.0.0.1")}};
    // The kinds are plain labels here and need not suit their values. The values bring in
    // separators, quotes, all three line breaks, formula starts and characters outside ASCII.
    QTest::newRow("awkward values") << Rows{
        {QStringLiteral("url"), QStringLiteral("https://a.example/?q=1,2&r=\"x\"")},
        {QStringLiteral("domain"), QStringLiteral("line\r\nbreak.example")},
        {QStringLiteral("domain"), QStringLiteral("bare\nfeed,and\rreturn")},
        {QStringLiteral("email"), QStringLiteral("\"quoted\"@example.com")},
        {QStringLiteral("md5"), QStringLiteral("=cmd|' /C calc'!A0")},
        {QStringLiteral("sha1"), QStringLiteral("@SUM(1+1)")},
        {QStringLiteral("sha256"), QStringLiteral("\t-tab")},
        {QStringLiteral("ipv6"), QString::fromUcs4(U"caf\u00e9-\U0001F600")},
        {QStringLiteral("url"), QStringLiteral("\"\"")},
    };
}

void TestSecurityIndicatorsExport::readsBackInPython()
{
    QFETCH(Rows, indicators);
    QTemporaryDir folder;
    const QString path = folder.filePath(TargetName);
    const QString csv = indicatorsCsv(indicators);
    QVERIFY(
        SecurityIndicatorsExport::saveUtf8Csv(csv, path).value(QStringLiteral("valid")).toBool());

    const QByteArray bytes = readFile(path);
    QVERIFY(bytes.startsWith(Bom + Header.toUtf8()));
    // The Python reader removes one mark only, so a second one would end up in the first header
    // field.
    QVERIFY(!bytes.mid(3).startsWith(Bom));
    // The header adds one record. The nine awkward values must give ten, although some contain
    // line breaks, since those lie inside quotes.
    QCOMPARE(crLfRecords(bytes.mid(3)), indicators.size() + 1);
    QVERIFY(bytes.endsWith("\"\r\n"));

    // The header row has no decoded fourth column; in the rows below, that column must equal the
    // original value, which proves that the guard loses nothing.
    Rows expected = {{QStringLiteral("type"), QStringLiteral("spreadsheet_safe_value"),
                      QStringLiteral("value_utf8_base64")}};
    for (const QStringList &indicator : indicators) {
        const QString &value = indicator.at(1);
        expected.append({indicator.at(0), SecurityIndicatorsExport::spreadsheetSafeValue(value),
                         QString::fromLatin1(value.toUtf8().toBase64()), value});
    }
    QCOMPARE(pythonRows(path), expected);
}

QTEST_GUILESS_MAIN(TestSecurityIndicatorsExport)
#include "tst_securityindicatorsexport.moc"
