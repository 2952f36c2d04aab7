/*
 * Checks which URLs a review view may load, given the URL and the kind of resource that asks for
 * it. initTestCase builds one folder tree with files, folders and symbolic links and then sets
 * m_policy for it; the later tests only read both. Each row of decisions_data gives a URL
 * template, a resource type and the expected answer, and decisions() fills in the real paths with
 * expand() before it asks the policy. emptyRulesShowNoFile uses policies of its own over the same
 * tree, whose files exist, so a refusal there comes from the missing rule.
 */
#include "review/reviewweb/reviewurlpolicy.h"

#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using Type = QWebEngineUrlRequestInfo::ResourceType;

// Lets QVariant hold the enum, which the "type" column and its QFETCH need.
Q_DECLARE_METATYPE(QWebEngineUrlRequestInfo::ResourceType)

namespace {

// Sixteen different hex digits four times over make 64 lower-case digits, the length and case that
// the name of a preview copy must have.
const QString Hex64 =
    QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

} // namespace

// The decisions of a review view's request guard over a real folder layout:
// a case folder with the acquisition, the report beside it, the temporary
// folder of preview copies and a folder outside with links into it.
class TestReviewUrlPolicy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void decisions_data();
    void decisions();
    void emptyRulesShowNoFile();

private:
    // The placeholders carry their braces, so no name is part of another and the order of
    // replacement does not matter.
    QString expand(QString text) const;
    QString path(const QString &name) const { return m_root.filePath(name); }

    QTemporaryDir m_root;
    ReviewUrlPolicy m_policy;
};

void TestReviewUrlPolicy::initTestCase()
{
    QVERIFY(m_root.isValid());
    // "shot #1.pdf" has a blank and a "#", which a URL must encode. acq-report.pdf starts with the
    // name of the folder "acq", so a comparison of bare string prefixes would take it for
    // something inside that folder.
    for (const char *name :
         {"case/acq/Evidences/page.html", "case/acq/Evidences/shot #1.pdf", "case/acq/Mail/1.eml",
          "case/acq-report.pdf", "case/other.pdf", "outside/secret.txt"})
        QVERIFY(putFile(path(QString::fromLatin1(name)), "x"));
    QVERIFY(QDir().mkpath(path("case/acq/folder")));
    // The links cover three cases: a target inside the acquisition, a file outside it, and a whole
    // folder outside it.
    QVERIFY(QFile::link(path("case/acq/Evidences/page.html"), path("case/acq/link-in.html")));
    QVERIFY(QFile::link(path("outside/secret.txt"), path("case/acq/link-out.txt")));
    QVERIFY(QFile::link(path("outside"), path("case/acq/linked")));
    // One good name and five that break a single rule each: 63 digits, 65 digits, upper-case
    // digits, upper-case suffix, and a subfolder. All of them exist, so a refusal is due to the
    // name or place and not to a missing file.
    for (const QString &name : {Hex64 + ".txt", Hex64.left(63) + ".txt", Hex64 + "0.txt",
                                Hex64.toUpper() + ".txt", Hex64 + ".TXT", "sub/" + Hex64 + ".txt"})
        QVERIFY(putFile(path("preview/" + name), "x"));
    // 62 digits plus "aa" or "bb" are again 64 valid digits. The names pass, and only the kind of
    // entry, a folder here and a link below, can lead to the refusal.
    QVERIFY(QDir().mkpath(path("preview/" + Hex64.left(62) + "aa.txt")));
    QVERIFY(QFile::link(path("outside/secret.txt"), path("preview/" + Hex64.left(62) + "bb.txt")));
    // Set last, when the whole tree exists, so paths can be resolved against real files and links.
    m_policy = ReviewUrlPolicy(path("case/acq"), path("case/acq-report.pdf"), path("preview"));
}

// {acq}, {case}, {preview}, {outside} and {hex} stand for the fixture's parts.
QString TestReviewUrlPolicy::expand(QString text) const
{
    text.replace("{acq}", path("case/acq"));
    text.replace("{case}", path("case"));
    text.replace("{preview}", path("preview"));
    text.replace("{outside}", path("outside"));
    return text.replace("{hex}", Hex64);
}

void TestReviewUrlPolicy::decisions_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<Type>("type");
    QTest::addColumn<bool>("allowed");
    // The main frame is the page itself. File URLs are allowed for this type alone, so the same
    // file turns up below with other types and is refused.
    const Type page = Type::ResourceTypeMainFrame;
    // Network of every kind, the loopback names the tests serve on included.
    QTest::newRow("http") << "http://a.localhost:8080/x" << page << false;
    QTest::newRow("https image") << "https://127.0.0.1/x.png" << Type::ResourceTypeImage << false;
    QTest::newRow("WebSocket") << "ws://127.0.0.1:9/s" << Type::ResourceTypeWebSocket << false;
    QTest::newRow("secure WebSocket")
        << "wss://b.localhost/s" << Type::ResourceTypeWebSocket << false;
    QTest::newRow("ftp") << "ftp://127.0.0.1/x" << page << false;
    QTest::newRow("ping") << "http://c.localhost/p" << Type::ResourceTypePing << false;
    QTest::newRow("prefetch") << "http://c.localhost/n" << Type::ResourceTypePrefetch << false;
    QTest::newRow("xhr") << "http://c.localhost/x" << Type::ResourceTypeXhr << false;
    // Other schemes.
    QTest::newRow("blob") << "blob:file:///x" << page << false;
    QTest::newRow("filesystem") << "filesystem:file:///x" << page << false;
    QTest::newRow("qrc") << "qrc:/EvidenceReview.qml" << page << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << page << false;
    QTest::newRow("about:srcdoc") << "about:srcdoc" << Type::ResourceTypeSubFrame << false;
    QTest::newRow("mailto") << "mailto:a@b.c" << page << false;
    // What the views need beside files.
    QTest::newRow("data page") << "data:text/html,<p>x" << page << true;
    QTest::newRow("data image") << "data:image/png;base64,AA==" << Type::ResourceTypeImage << true;
    QTest::newRow("blank") << "about:blank" << page << true;
    QTest::newRow("PDF viewer") << "chrome-extension://mhjfbmdgcfjbbpaeojofohoefgiehjai/index.html"
                                << Type::ResourceTypeSubFrame << true;
    QTest::newRow("engine resource")
        << "chrome://resources/css/text_defaults.css" << Type::ResourceTypeStylesheet << true;
    // Files of the acquisition as the page, and only as the page.
    QTest::newRow("acquisition file") << "file://{acq}/Evidences/page.html" << page << true;
    // "%20%23" stands for the blank and the "#" in "shot #1.pdf". A bare "#" would start the
    // fragment and cut the path short.
    QTest::newRow("name with # encoded")
        << "file://{acq}/Evidences/shot%20%231.pdf" << page << true;
    QTest::newRow("mail") << "file://{acq}/Mail/1.eml" << page << true;
    // Being inside the acquisition is enough; the file need not exist. Preview copies are
    // stricter, see "missing copy" below.
    QTest::newRow("missing file inside") << "file://{acq}/Mail/2.html" << page << true;
    QTest::newRow("link inside to inside") << "file://{acq}/link-in.html" << page << true;
    // Dot segments are not refused as such. What counts is where the path ends up.
    QTest::newRow("dot segments staying in")
        << "file://{acq}/Evidences/../Evidences/page.html" << page << true;
    QTest::newRow("as subframe") << "file://{acq}/Evidences/page.html"
                                 << Type::ResourceTypeSubFrame << false;
    QTest::newRow("as image") << "file://{acq}/Evidences/page.html" << Type::ResourceTypeImage
                              << false;
    QTest::newRow("as script") << "file://{acq}/Evidences/page.html" << Type::ResourceTypeScript
                               << false;
    QTest::newRow("as xhr") << "file://{acq}/Evidences/page.html" << Type::ResourceTypeXhr
                            << false;
    QTest::newRow("as media") << "file://{acq}/Evidences/page.html" << Type::ResourceTypeMedia
                              << false;
    QTest::newRow("the folder itself") << "file://{acq}" << page << false;
    QTest::newRow("a folder inside") << "file://{acq}/folder/" << page << false;
    QTest::newRow("with a host") << "file://server{acq}/Evidences/page.html" << page << false;
    // Ways out of the acquisition.
    QTest::newRow("case folder file") << "file://{case}/other.pdf" << page << false;
    QTest::newRow("climbing out") << "file://{acq}/../other.pdf" << page << false;
    // "%2E%2E" is ".." in encoded form, so the check has to work on the decoded path.
    QTest::newRow("climbing out encoded") << "file://{acq}/%2E%2E/other.pdf" << page << false;
    // Expands to ".../case/acq-report.pdf/../other.pdf". It begins with the same characters as the
    // acquisition folder but leads to case/other.pdf, which is neither inside it nor the report.
    QTest::newRow("prefix sibling") << "file://{acq}-report.pdf/../other.pdf" << page << false;
    // The link lies inside the acquisition, but its target decides. The same holds in the next
    // row, where a parent folder is the link.
    QTest::newRow("link inside to outside") << "file://{acq}/link-out.txt" << page << false;
    QTest::newRow("under a linked folder") << "file://{acq}/linked/secret.txt" << page << false;
    QTest::newRow("outside") << "file://{outside}/secret.txt" << page << false;
    QTest::newRow("system file") << "file:///etc/passwd" << page << false;
    // The report, by identity.
    QTest::newRow("report") << "file://{case}/acq-report.pdf" << page << true;
    // Climbs out of the acquisition, yet ends at the report, which is allowed however its path is
    // spelled.
    QTest::newRow("report by another name") << "file://{acq}/../acq-report.pdf" << page << true;
    QTest::newRow("report as subframe")
        << "file://{case}/acq-report.pdf" << Type::ResourceTypeSubFrame << false;
    // Preview copies: directly in the folder, under the controller's names only.
    QTest::newRow("preview copy") << "file://{preview}/{hex}.txt" << page << true;
    QTest::newRow("preview copy as image")
        << "file://{preview}/{hex}.txt" << Type::ResourceTypeImage << false;
    QTest::newRow("63 hex digits")
        << "file://{preview}/" + Hex64.left(63) + ".txt" << page << false;
    QTest::newRow("65 hex digits") << "file://{preview}/{hex}0.txt" << page << false;
    QTest::newRow("upper-case hex")
        << "file://{preview}/" + Hex64.toUpper() + ".txt" << page << false;
    QTest::newRow("upper-case suffix") << "file://{preview}/{hex}.TXT" << page << false;
    QTest::newRow("in a subfolder") << "file://{preview}/sub/{hex}.txt" << page << false;
    QTest::newRow("a folder of that name")
        << "file://{preview}/" + Hex64.left(62) + "aa.txt" << page << false;
    QTest::newRow("a link of that name")
        << "file://{preview}/" + Hex64.left(62) + "bb.txt" << page << false;
    // The name is valid but nothing is stored under it, and a preview copy has to exist.
    QTest::newRow("missing copy") << "file://{preview}/" + Hex64.left(62) + "cc.txt" << page
                                  << false;
    QTest::newRow("other file there") << "file://{preview}/../outside/secret.txt" << page << false;
}

void TestReviewUrlPolicy::decisions()
{
    QFETCH(QString, url);
    QFETCH(Type, type);
    QFETCH(bool, allowed);
    // The text goes through QUrl's own parser, so encoded characters, hosts and dot segments reach
    // the policy as QUrl represents them.
    const QUrl parsed(expand(url));
    QCOMPARE(m_policy.allows(parsed, type), allowed);
}

// A view outside review mode, or before its rule, shows no file at all.
void TestReviewUrlPolicy::emptyRulesShowNoFile()
{
    const ReviewUrlPolicy none;
    const Type page = Type::ResourceTypeMainFrame;
    QVERIFY(!none.allows(QUrl::fromLocalFile(path("case/acq/Evidences/page.html")), page));
    QVERIFY(!none.allows(QUrl::fromLocalFile(path("case/acq-report.pdf")), page));
    QVERIFY(!none.allows(QUrl::fromLocalFile(path("preview/" + Hex64 + ".txt")), page));
    // An empty rule must not be read as the root or the current folder, or it would let in every
    // file below it.
    QVERIFY(!none.allows(QUrl::fromLocalFile(QStringLiteral("/")), page));
    // Pages that are no files stay allowed without any rule, so an empty view can still be shown.
    QVERIFY(none.allows(QUrl(QStringLiteral("about:blank")), page));
    // With only the acquisition set, the empty report and preview paths must match nothing,
    // although both files exist on disk.
    const ReviewUrlPolicy missingReport(path("case/acq"), QString(), QString());
    QVERIFY(!missingReport.allows(QUrl::fromLocalFile(path("case/acq-report.pdf")), page));
    QVERIFY(!missingReport.allows(QUrl::fromLocalFile(path("preview/" + Hex64 + ".txt")), page));
}

// The policy is asked directly with a URL and a type, so the test needs neither a web view nor a
// GUI application.
QTEST_GUILESS_MAIN(TestReviewUrlPolicy)
#include "tst_reviewurlpolicy.moc"
