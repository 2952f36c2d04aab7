#include "evidence/domainartifacts/domainkey.h"

#include <QCryptographicHash>
#include <QTest>

namespace {

QString sha256Hex(const QString &text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString hashedFolder(const QString &text)
{
    return QStringLiteral("_domain-") + sha256Hex(text);
}

} // namespace

// The cache keys of a domain and the folder names they become: what shares a
// folder, and what may never be a folder name on any volume the acquisition
// is copied to.
class TestDomainKey : public QObject
{
    Q_OBJECT

private slots:
    void normalizeDomainKey_data();
    void normalizeDomainKey();
    void cacheFolderName_data();
    void cacheFolderName();
    void urlKeys_data();
    void urlKeys();
};

void TestDomainKey::normalizeDomainKey_data()
{
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("key");
    QTest::newRow("as it is") << "example.com" << "example.com";
    QTest::newRow("capitals, blanks, trailing dots") << "  Example.COM.. " << "example.com";
    QTest::newRow("IDN to punycode")
        << QString::fromUtf8("Bücher.Example") << "xn--bcher-kva.example";
    QTest::newRow("punycode kept") << "XN--BCHER-KVA.example" << "xn--bcher-kva.example";
    QTest::newRow("address") << "127.0.0.1" << "127.0.0.1";
    QTest::newRow("blank") << "  " << "";
    QTest::newRow("dots only") << "..." << "";
}

void TestDomainKey::normalizeDomainKey()
{
    QFETCH(QString, domain);
    QFETCH(QString, key);
    QCOMPARE(::normalizeDomainKey(domain), key);
}

void TestDomainKey::cacheFolderName_data()
{
    QTest::addColumn<QString>("domainKey");
    QTest::addColumn<QString>("folder");
    QTest::newRow("plain") << "example.com" << "example.com";
    QTest::newRow("capitals and trailing dot share it") << "Example.COM." << "example.com";
    QTest::newRow("IDN under punycode") << QString::fromUtf8("bücher.de") << "xn--bcher-kva.de";
    QTest::newRow("digits and hyphens") << "a-1.b2-c.org" << "a-1.b2-c.org";
    QTest::newRow("single label") << "localhost" << "localhost";
    QTest::newRow("con") << "con.example" << hashedFolder("con.example");
    QTest::newRow("CON in capitals") << "CON" << hashedFolder("con");
    QTest::newRow("aux") << "aux" << hashedFolder("aux");
    QTest::newRow("prn") << "prn.example" << hashedFolder("prn.example");
    QTest::newRow("nul") << "nul" << hashedFolder("nul");
    QTest::newRow("com1") << "com1.example" << hashedFolder("com1.example");
    QTest::newRow("COM9") << "COM9" << hashedFolder("com9");
    QTest::newRow("lpt9") << "lpt9.example" << hashedFolder("lpt9.example");
    QTest::newRow("com0 passes") << "com0.example" << "com0.example";
    QTest::newRow("comx passes") << "comx.example" << "comx.example";
    QTest::newRow("com10 passes") << "com10.example" << "com10.example";
    QTest::newRow("device name past the first label") << "www.con" << "www.con";
    QTest::newRow("label of 63") << QString(63, 'a') + ".com" << QString(63, 'a') + ".com";
    QTest::newRow("label of 64") << QString(64, 'a') + ".com"
                                 << hashedFolder(QString(64, 'a') + ".com");
    const QString longest = QString(63, 'a') + '.' + QString(63, 'b') + '.' + QString(63, 'c') + '.'
                            + QString(61, 'd');
    QTest::newRow("253 characters") << longest << longest;
    QTest::newRow("254 characters") << longest + 'd' << hashedFolder(longest + 'd');
    QTest::newRow("underscore") << "a_b.example" << hashedFolder("a_b.example");
    QTest::newRow("slash") << "a/b" << hashedFolder("a/b");
    QTest::newRow("dot-dot inside") << "a..b" << hashedFolder("a..b");
    QTest::newRow("leading dot") << ".example" << hashedFolder(".example");
    QTest::newRow("label begins with hyphen") << "-a.example" << hashedFolder("-a.example");
    QTest::newRow("label ends with hyphen") << "a-.example" << hashedFolder("a-.example");
    QTest::newRow("address with colons") << "::1" << hashedFolder("::1");
    // Its one label is longer than 63 characters.
    QTest::newRow("no-domain key") << "no-domain-" + sha256Hex("x")
                                   << hashedFolder("no-domain-" + sha256Hex("x"));
    QTest::newRow("dot-dot") << ".." << hashedFolder("..");
    QTest::newRow("blank: the trimmed key") << "  " << hashedFolder("");
}

void TestDomainKey::cacheFolderName()
{
    QFETCH(QString, domainKey);
    QFETCH(QString, folder);
    QCOMPARE(domainCacheFolderName(domainKey), folder);
    const bool hashed = folder.startsWith(QLatin1String("_domain-"));
    QCOMPARE(isSafeDomainFolderName(folder), !hashed);
    if (hashed)
        QCOMPARE(folder.size(), 8 + 64);
}

void TestDomainKey::urlKeys_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("hostKey");
    QTest::addColumn<QString>("domainKey");
    QTest::newRow("web page") << "https://WWW.Example.com./a/b?c#d" << "www.example.com"
                              << "www.example.com";
    QTest::newRow("port and user") << "http://user:pw@Site.example:8080/" << "site.example"
                                   << "site.example";
    QTest::newRow("IDN host") << QString::fromUtf8("https://bücher.de/x") << "xn--bcher-kva.de"
                              << "xn--bcher-kva.de";
    QTest::newRow("blob of a web page") << "blob:https://Site.example/4f6e-uuid" << "site.example"
                                        << "site.example";
    QTest::newRow("BLOB in capitals") << "  BLOB:http://site.example/uuid" << "site.example"
                                      << "site.example";
    QTest::newRow("address") << "http://127.0.0.1:8080/" << "127.0.0.1" << "127.0.0.1";
    QTest::newRow("local file") << "file:///etc/passwd" << ""
                                << "no-domain-" + sha256Hex("file:///etc/passwd");
    QTest::newRow("data URL, trimmed") << " data:text/html,hi " << ""
                                       << "no-domain-" + sha256Hex("data:text/html,hi");
    QTest::newRow("blob of no web page") << "blob:null/1234" << ""
                                         << "no-domain-" + sha256Hex("blob:null/1234");
    QTest::newRow("empty") << "" << "" << "no-domain-" + sha256Hex("");
}

void TestDomainKey::urlKeys()
{
    QFETCH(QString, url);
    QFETCH(QString, hostKey);
    QFETCH(QString, domainKey);
    QCOMPARE(hostKeyOfUrl(url), hostKey);
    QCOMPARE(whoisDomainOfUrl(url), hostKey);
    QCOMPARE(domainKeyOfUrl(url), domainKey);
}

QTEST_GUILESS_MAIN(TestDomainKey)
#include "tst_domainkey.moc"
