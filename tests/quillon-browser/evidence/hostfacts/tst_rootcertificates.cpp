/*
 * Checks dumpRootCertificates, which writes a bundle's certificates as text blocks of eight
 * captioned lines and a blank one. initTestCase makes six certificates with openssl and joins them
 * into the bundle the tests read through m_bundle, while init gives each test an empty output
 * folder. The names from the test bundle are compared with lists written out by hand, those from
 * the system bundle with what openssl prints for the same certificates. The other tests cover the
 * default bundle, an empty one, replacement of an older list, and failures, which must leave no
 * list behind or keep the former one.
 */
#include "filesizelimit.h"
#include "evidence/hostfacts/rootcertificates.h"
#include "testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The list of trusted root certificates: a bundle of the test's own made with
// the openssl program (non-ASCII names, alternative names, an alias, a name
// with a line break, names without a common name) and the real system
// bundle, whose names the openssl program reads independently.
class TestRootCertificates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void listsEveryNameOfTheTestBundle();
    void listsTheSystemBundleAsOpensslReadsIt();
    void writesTheSystemBundleByDefault();
    void emptyBundleGivesEmptyList();
    void secondListReplacesTheFirst();
    void failureIsReported_data();
    void failureIsReported();
    void fullDiskKeepsTheFormerList();

private:
    QString fixture(const QString &name) const { return m_fixtures.filePath(name); }
    // A self-signed certificate (or one signed by issuer) with the given
    // subject and extension; its PEM text.
    QByteArray makeCertificate(const QString &name, const QStringList &subjectOptions,
                               const QString &extension = {}, const QString &issuer = {});

    // Lives as long as the test object, so the keys and certificates made once in initTestCase
    // stay available to each test.
    QTemporaryDir m_fixtures;
    QString m_bundle;
    // Output folder of the running test; init replaces it, and destroying the old object removes
    // that folder with its files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

const QString SystemBundle = QStringLiteral("/etc/ssl/certs/ca-certificates.crt");
// The order is the line order within a block. Code below addresses captions and block lines by
// index, for instance 4 for the display name, so a reordering has to be carried over to the
// expected lists as well.
const QStringList Captions = {
    QStringLiteral("Issuer: "),
    QStringLiteral("Subject Name converted to string: "),
    QStringLiteral("Email address (rfc822Name or Email OID): "),
    QStringLiteral("Specific attribute by OID (e.g., CN, O, OU): "),
    QStringLiteral("Friendly display name from common attributes (CN, OU, O, email): "),
    QStringLiteral("First DNS name from Subject Alternative Name extension: "),
    QStringLiteral("URL from Subject Alternative Name extension: "),
    QStringLiteral("User Principal Name from Subject Alternative Name extension: "),
};

// Runs the openssl program; its standard output, or a failed test.
QByteArray
openssl(const QStringList &arguments, const QByteArray &input = {},
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("openssl"), arguments);
    process.write(input);
    // openssl reads a certificate from standard input when no -in is given; closing the channel
    // gives it the end of input it would otherwise wait for until the timeout.
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(30000);
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        qWarning().noquote() << "openssl" << arguments
                             << "failed:" << process.readAllStandardError();
    return finished && process.exitCode() == 0 ? process.readAllStandardOutput() : QByteArray();
}

// Expects one value for each caption, so eight, with an empty string where the certificate has no
// such name. The result is eight lines and an empty one, nine line breaks in all.
QString block(const QStringList &values)
{
    QString text;
    for (int i = 0; i < Captions.size(); ++i)
        text += Captions.at(i) + values.at(i) + '\n';
    return text + '\n';
}

QStringList pemCertificates(const QByteArray &bundle)
{
    QStringList certificates;
    const QString text = QString::fromLatin1(bundle);
    // The lazy ".*?" ends each match at the nearest END line; a greedy one would join the first
    // BEGIN to the last END. The dot has to match line breaks because the base64 text spans many
    // lines.
    static const QRegularExpression pem(
        QStringLiteral("-----BEGIN CERTIFICATE-----.*?-----END CERTIFICATE-----"),
        QRegularExpression::DotMatchesEverythingOption);
    for (auto match = pem.globalMatch(text); match.hasNext();)
        certificates << match.next().captured() + '\n';
    return certificates;
}

// The attributes of one name as "openssl x509 -nameopt utf8,sep_multiline,lname"
// prints them after "<which>=", in their order.
QList<QPair<QString, QString>> opensslName(const QString &printed, const QString &which)
{
    QList<QPair<QString, QString>> attributes;
    const QStringList lines = printed.split('\n');
    // A missing heading makes indexOf return -1, so i starts at 0 and the "i > 0" condition skips
    // the loop, giving an empty list. Otherwise i starts on the line after the heading.
    for (qsizetype i = lines.indexOf(which + '=') + 1; i > 0 && i < lines.size(); ++i) {
        // Attributes are indented by four spaces, so the first line without them, such as
        // "issuer=" after the subject's attributes, ends the list.
        if (!lines.at(i).startsWith("    "))
            break;
        const QString line = lines.at(i).trimmed();
        // Only the first "=" separates name and value: "commonName=A=B" gives the value "A=B".
        attributes.append({line.section('=', 0, 0), line.section('=', 1)});
    }
    return attributes;
}

// Of several attributes with the same name the earliest wins; a name that does not occur gives an
// empty string.
QString first(const QList<QPair<QString, QString>> &attributes, const QString &field)
{
    for (const auto &[name, value] : attributes) {
        if (name == field)
            return value;
    }
    return {};
}

// The simple display name: the first common name, unit, organisation or
// e-mail attribute.
QString simpleDisplayName(const QList<QPair<QString, QString>> &attributes)
{
    // The order of these fields decides, not the order within the name: for "/O=Nur
    // Organisation/OU=Abteilung Süd" the unit is found before the organisation. A name with none
    // of the four gives an empty string.
    for (const char *field :
         {"commonName", "organizationalUnitName", "organizationName", "emailAddress"}) {
        const QString value = first(attributes, QLatin1String(field));
        if (!value.isEmpty())
            return value;
    }
    return {};
}

} // namespace

// Writes name.key and name.pem into the fixture folder, which is how a later call can name an
// earlier certificate as its issuer. With an issuer it takes two steps, a signing request and then
// its signing; without one, req -x509 does both at once.
QByteArray TestRootCertificates::makeCertificate(const QString &name,
                                                 const QStringList &subjectOptions,
                                                 const QString &extension, const QString &issuer)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Reaches the subject only through "$ENV::BROKEN_NAME" in broken.cnf, where openssl replaces
    // it by the value with the real line break. The other certificates do not refer to it.
    environment.insert("BROKEN_NAME", "Line\nBreak");
    const QString key = fixture(name + ".key");
    // -nodes leaves the private key unencrypted, so openssl asks for no passphrase, and -utf8
    // makes it read the subject's umlauts as UTF-8.
    QStringList request = {"req",    "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                           "-nodes", "-keyout", key,  "-days",    "30",
                           "-utf8"};
    request << subjectOptions;
    if (!extension.isEmpty())
        request << "-addext" << extension;
    if (issuer.isEmpty()) {
        openssl(request << "-x509"
                        << "-out" << fixture(name + ".pem"),
                {}, environment);
    } else {
        openssl(request << "-out" << fixture(name + ".csr"), {}, environment);
        openssl({"x509", "-req", "-in", fixture(name + ".csr"), "-CA", fixture(issuer + ".pem"),
                 "-CAkey", fixture(issuer + ".key"), "-days", "30", "-out",
                 fixture(name + ".pem")});
    }
    // Reading the file back rather than trusting the exit codes gives both branches the same
    // result.
    return readFile(fixture(name + ".pem"));
}

void TestRootCertificates::initTestCase()
{
    QVERIFY(m_fixtures.isValid());
    // Has to be made first, because "unit" is signed with its certificate and key and "trusted" is
    // derived from it. The subject and the alternative name hold different e-mail addresses, and
    // there are two DNS names, so the expected list shows which one is chosen.
    const QByteArray root = makeCertificate(
        "root",
        {"-subj",
         QString::fromUtf8("/C=DE/O=Prüfstelle Ünïcode/OU=Zentrale/"
                           "CN=Zertifizierungsstelle Größe/emailAddress=attr@example.org")},
        "subjectAltName=DNS:one.example,DNS:two.example,URI:https://ca.example/policy,"
        "email:pki@example.org,otherName:1.3.6.1.4.1.311.20.2.3;UTF8:admin@corp.example");
    const QByteArray unit = makeCertificate(
        "unit", {"-subj", QString::fromUtf8("/O=Nur Organisation/OU=Abteilung Süd")}, {}, "root");
    QVERIFY(writeFile(fixture("broken.cnf"), "[req]\ndistinguished_name=dn\nprompt=no\n[dn]\n"
                                             "CN=$ENV::BROKEN_NAME\n"
                                             "emailAddress=only@example.org\n"));
    const QByteArray broken = makeCertificate("broken", {"-config", fixture("broken.cnf")});
    // The same certificate as root, with an alias and a trust setting added. Only the -trustout
    // form carries these, under its own BEGIN TRUSTED CERTIFICATE heading.
    const QByteArray trusted = openssl({"x509", "-in", fixture("root.pem"), "-addtrust",
                                        "serverAuth", "-setalias",
                                        QString::fromUtf8("Mein Anker ✓"), "-trustout"});
    const QByteArray mailOnly = makeCertificate("mail", {"-subj", "/C=DE/L=Berlin"},
                                                "subjectAltName=email:fallback@example.org");
    const QByteArray place = makeCertificate("place", {"-subj", "/C=DE/L=Berlin"});
    for (const QByteArray &pem : {root, unit, broken, trusted, mailOnly, place})
        QVERIFY(pem.startsWith("-----BEGIN"));
    QVERIFY(trusted.startsWith("-----BEGIN TRUSTED CERTIFICATE-----"));
    // The order of this sum is the order of the blocks expected in listsEveryNameOfTheTestBundle.
    m_bundle = writeTestFile(m_fixtures, "bundle.crt",
                             root + unit + broken + trusted + mailOnly + place);
}

void TestRootCertificates::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestRootCertificates::listsEveryNameOfTheTestBundle()
{
    const QString path = m_dir->filePath("certificates.txt");
    QVERIFY(dumpRootCertificates(path, m_bundle));

    const QString ca = QString::fromUtf8("Zertifizierungsstelle Größe");
    const QString unit = QString::fromUtf8("Abteilung Süd");
    // The line break is expected as the four characters \x0a. Written raw it would split the value
    // over two lines and shift the lines of the block after it.
    const QString broken = QStringLiteral("Line\\x0aBreak");
    const QStringList rootNames = {ca,
                                   ca,
                                   "pki@example.org",
                                   ca,
                                   ca,
                                   "one.example",
                                   "https://ca.example/policy",
                                   "admin@corp.example"};
    QStringList trustedNames = rootNames;
    // An alias replaces only the friendly display name at index 4; the subject name at index 1
    // stays the common name.
    trustedNames[4] = QString::fromUtf8("Mein Anker ✓");
    const QString expected = block(rootNames) + block({ca, unit, "", "", unit, "", "", ""})
                             + block(
                                 {broken, broken, "only@example.org", broken, broken, "", "", ""})
                             + block(trustedNames)
                             // Self-issued, but without an issuer alternative name: the issuer's
                             // first attribute.
                             + block({"DE", "fallback@example.org", "fallback@example.org", "",
                                      "fallback@example.org", "", "", ""})
                             + block({"DE", "DE", "", "", "DE", "", "", ""});
    QCOMPARE(QString::fromUtf8(readFile(path)), expected);
}

// Every certificate of the system bundle in its order, named as the openssl
// program names it.
void TestRootCertificates::listsTheSystemBundleAsOpensslReadsIt()
{
    const QStringList certificates = pemCertificates(readFile(SystemBundle));
    QVERIFY(!certificates.isEmpty());
    // Guards the pattern itself: a BEGIN line without its END would make the extracted list
    // shorter than the number of headings, and the comparison by index below would be off.
    QCOMPARE(certificates.size(), readFile(SystemBundle).count("-----BEGIN CERTIFICATE-----"));
    const QString path = m_dir->filePath("certificates.txt");
    QVERIFY(dumpRootCertificates(path, SystemBundle));
    const QStringList lines = QString::fromUtf8(readFile(path)).split('\n');
    // Nine lines for each certificate, plus the empty string that split leaves after the last line
    // break: two certificates give 19 entries.
    QCOMPARE(lines.size(), certificates.size() * 9 + 1);

    for (int i = 0; i < certificates.size(); ++i) {
        const QStringList blockLines = lines.mid(i * 9, 9);
        for (int line = 0; line < Captions.size(); ++line)
            QVERIFY(blockLines.at(line).startsWith(Captions.at(line)));
        QCOMPARE(blockLines.at(8), QString());
        const QString printed = QString::fromUtf8(openssl(
            {"x509", "-noout", "-subject", "-issuer", "-nameopt", "utf8,sep_multiline,lname"},
            certificates.at(i).toLatin1()));
        const auto subject = opensslName(printed, "subject");
        QVERIFY2(!subject.isEmpty(), qPrintable(printed));
        QCOMPARE(blockLines.at(0),
                 Captions.at(0) + simpleDisplayName(opensslName(printed, "issuer")));
        QCOMPARE(blockLines.at(1), Captions.at(1) + simpleDisplayName(subject));
        // Without a common name the line must hold the caption alone. The lines for e-mail,
        // display name and alternative names are checked for their captions only, since the
        // printed subject and issuer do not settle them.
        QCOMPARE(blockLines.at(3), Captions.at(3) + first(subject, "commonName"));
    }
}

void TestRootCertificates::writesTheSystemBundleByDefault()
{
    const QString byDefault = m_dir->filePath("default.txt");
    const QString system = m_dir->filePath("system.txt");
    QVERIFY(dumpRootCertificates(byDefault));
    QVERIFY(dumpRootCertificates(system, SystemBundle));
    // Two empty files would also compare equal, so the list must first be shown to hold something.
    QVERIFY(QFileInfo(byDefault).size() > 0);
    QCOMPARE(readFile(byDefault), readFile(system));
}

void TestRootCertificates::emptyBundleGivesEmptyList()
{
    const QString path = m_dir->filePath("certificates.txt");
    // A bundle without certificates counts as success and gives an empty file, unlike a missing or
    // damaged bundle in failureIsReported.
    QVERIFY(dumpRootCertificates(path, writeTestFile(*m_dir, "empty.crt", {})));
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(readFile(path), QByteArray());
}

void TestRootCertificates::secondListReplacesTheFirst()
{
    const QString path = m_dir->filePath("certificates.txt");
    QVERIFY(dumpRootCertificates(path, m_bundle));
    // The second list has one block against the six of the first, so text left over from the
    // longer list would show in the comparison.
    QVERIFY(dumpRootCertificates(path, fixture("place.pem")));
    QCOMPARE(QString::fromUtf8(readFile(path)), block({"DE", "DE", "", "", "DE", "", "", ""}));
    // The hidden files are listed too, so that a temporary file left beside the result would be
    // noticed.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{"certificates.txt"});
}

void TestRootCertificates::failureIsReported_data()
{
    // An empty bundle column stands for the intact m_bundle, which leaves the output path as the
    // only cause of failure in the last two rows.
    QTest::addColumn<QString>("bundle");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("message");
    const QString storeFailure = "Failed to open certificate store";
    const QString writeFailure = "Cannot write the root certificate list";
    QTest::newRow("missing bundle") << "missing.crt"
                                    << "certificates.txt" << storeFailure;
    QTest::newRow("bundle is a folder") << "folder"
                                        << "certificates.txt" << storeFailure;
    QTest::newRow("damaged certificate") << "damaged.crt"
                                         << "certificates.txt" << storeFailure;
    QTest::newRow("cut off bundle") << "cut.crt"
                                    << "certificates.txt" << storeFailure;
    QTest::newRow("missing output folder") << ""
                                           << "missing/certificates.txt" << writeFailure;
    QTest::newRow("output is a folder") << ""
                                        << "folder" << writeFailure;
}

// False with a critical log line, and no list that could pass for the
// machine's trusted roots.
void TestRootCertificates::failureIsReported()
{
    QFETCH(QString, bundle);
    QFETCH(QString, output);
    QFETCH(QString, message);
    // Made for each row; one row uses it as the bundle and another as the output path.
    QVERIFY(QDir(m_dir->path()).mkdir("folder"));
    const QByteArray pem = readFile(m_bundle);
    // Overwrites characters 10 to 17 of the first base64 line. The length and the PEM frame stay
    // the same, so only the decoded certificate is wrong, and the intact certificates after it
    // must not be listed either.
    writeTestFile(*m_dir, "damaged.crt",
                  QByteArray(pem).replace(pem.indexOf('\n') + 10, 8, "AAAAAAAA"));
    // Keeps the first certificate up to four dashes into its END line, so the file holds a
    // beginning but no complete certificate.
    writeTestFile(*m_dir, "cut.crt", pem.left(pem.indexOf("-----END") + 4));
    const QString bundlePath = bundle.isEmpty() ? m_bundle : m_dir->filePath(bundle);
    const QString path = m_dir->filePath(output);

    // Has to be set before the call. It also makes the test fail if no such message arrives, so
    // the log line is checked and not just silenced.
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^" + QRegularExpression::escape(message) + " "));
    QVERIFY(!dumpRootCertificates(path, bundlePath));
    // Asks for a regular file rather than for existence, because in the "output is a folder" row
    // the path does exist, as the folder made above.
    QVERIFY(!QFileInfo(path).isFile());
}

void TestRootCertificates::fullDiskKeepsTheFormerList()
{
    const QString path = m_dir->filePath("certificates.txt");
    QVERIFY(dumpRootCertificates(path, fixture("place.pem")));
    const QByteArray former = readFile(path);
    bool dumped = true;
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^Cannot write the root certificate list "));
    {
        // One byte more than the one-block list: the former content would fit, while the list of
        // six certificates runs into the limit partway. The inner braces end the life of the limit
        // before the results are read.
        FileSizeLimit limit(rlim_t(former.size()) + 1);
        QVERIFY(limit.active());
        dumped = dumpRootCertificates(path, m_bundle);
    }
    QVERIFY(!dumped);
    // Writing straight into the old file would already have cut or changed it by the time the
    // limit was met.
    QCOMPARE(readFile(path), former);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{"certificates.txt"});
}

QTEST_GUILESS_MAIN(TestRootCertificates)
#include "tst_rootcertificates.moc"
