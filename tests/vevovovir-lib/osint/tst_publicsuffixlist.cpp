#include "osint/publicsuffixlist.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The file's format with every kind of line: comments, blanks, free text after
// a rule, a CRLF line, both sections, wildcards and exceptions.
const QByteArray ListText = QByteArrayLiteral(
    "// Test list\n"
    "\n"
    "// ===BEGIN ICANN DOMAINS===\n"
    "uk\n"
    "co.uk\n"
    "au\n"
    "com.au\r\n"
    "com   a rule ends at the first blank\n"
    "ck\n"
    "*.ck\n"
    "!www.ck\n"
    "jp\n"
    "*.kawasaki.jp\n"
    "!city.kawasaki.jp\n"
    "  cn\n"
    "\xe5\x85\xac\xe5\x8f\xb8.cn\n" // 公司.cn
    "io\n"
    "// ===END ICANN DOMAINS===\n"
    "// ===BEGIN PRIVATE DOMAINS===\n"
    "github.io\n"
    "blogspot.com\n"
    "// ===END PRIVATE DOMAINS===\n");

} // namespace

class TestPublicSuffixList : public QObject
{
    Q_OBJECT

private slots:
    void registrableDomain_data();
    void registrableDomain();
    void fromFile_data();
    void fromFile();
    void systemListIsRead();
};

void TestPublicSuffixList::registrableDomain_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("registrable");
    QTest::newRow("under two-label suffix") << "label.co.uk" << "label.co.uk";
    QTest::newRow("host under two-label suffix") << "www.shop.co.uk" << "shop.co.uk";
    QTest::newRow("two-label suffix itself") << "co.uk" << "";
    QTest::newRow("top-level suffix itself") << "uk" << "";
    QTest::newRow("rule read up to its CR") << "a.shop.com.au" << "shop.com.au";
    QTest::newRow("rule with free text") << "www.example.com" << "example.com";
    QTest::newRow("indented rule") << "a.b.cn" << "b.cn";
    QTest::newRow("wildcard") << "a.b.ck" << "a.b.ck";
    QTest::newRow("host under wildcard") << "x.a.b.ck" << "a.b.ck";
    QTest::newRow("wildcard suffix itself") << "b.ck" << "";
    QTest::newRow("exception") << "www.ck" << "www.ck";
    QTest::newRow("host under exception") << "a.www.ck" << "www.ck";
    QTest::newRow("wildcard two deep") << "x.a.b.kawasaki.jp" << "a.b.kawasaki.jp";
    QTest::newRow("exception two deep") << "x.city.kawasaki.jp" << "city.kawasaki.jp";
    QTest::newRow("private section left out") << "user.github.io" << "github.io";
    QTest::newRow("private rule under listed") << "me.blogspot.com" << "blogspot.com";
    QTest::newRow("unlisted top level") << "a.b.c.example" << "c.example";
    QTest::newRow("single unlisted label") << "localhost" << "";
    QTest::newRow("IDN in Unicode") << QString::fromUtf8("www.食狮.公司.cn")
                                    << QString::fromUtf8("食狮.公司.cn");
    QTest::newRow("IDN in ACE") << "www.xn--85x722f.xn--55qx5d.cn" << "xn--85x722f.xn--55qx5d.cn";
    QTest::newRow("upper case kept") << "WWW.Shop.CO.UK" << "Shop.CO.UK";
    QTest::newRow("trailing dot") << "www.shop.co.uk." << "shop.co.uk";
    QTest::newRow("suffix with trailing dot") << "co.uk." << "";
    QTest::newRow("empty label") << "a..co.uk" << "";
    QTest::newRow("leading dot") << ".shop.co.uk" << "";
    QTest::newRow("empty") << "" << "";
}

void TestPublicSuffixList::registrableDomain()
{
    QFETCH(QString, name);
    QFETCH(QString, registrable);
    QCOMPARE(PublicSuffixList::fromText(ListText).registrableDomain(name), registrable);
}

void TestPublicSuffixList::fromFile_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error"); // after the path; empty: read
    QTest::newRow("rules") << true << ListText << QString();
    QTest::newRow("comments only") << true << QByteArray("// nothing\n\n") << ": no suffix rules";
    QTest::newRow("missing") << false << QByteArray() << ": No such file or directory";
}

void TestPublicSuffixList::fromFile()
{
    QFETCH(bool, write);
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("list.dat"));
    if (write) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }
    QString reason = QStringLiteral("unset");
    const PublicSuffixList list = PublicSuffixList::fromFile(path, &reason);
    QCOMPARE(reason, error.isEmpty() ? QString() : path + error);
    QCOMPARE(list.isEmpty(), !error.isEmpty());
    if (error.isEmpty())
        QCOMPARE(list.registrableDomain(QStringLiteral("a.label.co.uk")), "label.co.uk");
}

void TestPublicSuffixList::systemListIsRead()
{
    QVERIFY2(QFile::exists(PublicSuffixList::SystemListPath),
             "the publicsuffix package is not installed");
    QVERIFY(!PublicSuffixList::system().isEmpty());
    QCOMPARE(&PublicSuffixList::system(), &PublicSuffixList::system());
}

QTEST_GUILESS_MAIN(TestPublicSuffixList)
#include "tst_publicsuffixlist.moc"
