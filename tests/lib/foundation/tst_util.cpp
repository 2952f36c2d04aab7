/*
 * Exercises the `Util` helpers: first table-driven checks of text functions, then functions on
 * lists of objects held in `QVariant`, and last the ones that touch files, a database and system
 * memory. The anonymous helpers build named objects under a parent on the test's stack, which
 * frees them when the slot ends. Removal by `Util` is deferred, so tests of ownership watch
 * objects through `QPointer` and deliver the pending deletions themselves.
 */
#include "foundation/objectbase.h"
#include "foundation/util.h"
#include "workspace/resource.h"
#include "workspace/workspacebase.h"

#include "filesizelimit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamWriter>

#include <unistd.h>

namespace {

// Objects with the given names (and identifiers "id0", "id1", ...) as list entries.
QList<QVariant> makeObjects(QObject *parent, const QStringList &names)
{
    QList<QVariant> list;
    for (const QString &name : names) {
        // Owned by `parent`; the list only carries pointers and must not be used after the parent
        // is gone.
        auto *object = new ObjectBase(parent);
        object->setName(name);
        // The list's size before the append is the entry's index, so the first object gets "id0".
        // Numbering restarts with each call, so two lists contain the same ids.
        object->setId(QStringLiteral("id%1").arg(list.size()));
        list.append(QVariant::fromValue(object));
    }
    return list;
}

// Every entry must hold an `ObjectBase`, as the pointer is used unchecked. Lists with mixed
// entries cannot be passed here.
QStringList namesOf(const QList<QVariant> &list)
{
    QStringList names;
    for (const QVariant &entry : list)
        names.append(entry.value<ObjectBase *>()->name());
    return names;
}

Resource *makeResource(QObject *parent, const QString &id, const QString &name, bool group)
{
    auto *resource = new Resource(parent);
    resource->setId(id);
    resource->setName(name);
    resource->setIsGroup(group);
    return resource;
}

// Puts one byte into each element, without decoding. The step through `unsigned char` matters
// where `char` is signed: 0xC3 would otherwise be sign-extended to a negative value instead of
// becoming 0x00C3.
std::wstring wideBytes(const QByteArray &bytes)
{
    std::wstring text;
    for (const char byte : bytes)
        text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(byte)));
    return text;
}

// `deleteLater()` only posts an event, and no event loop runs inside a test slot. Naming the event
// type is required, as a plain `processEvents()` leaves such deletions pending; the null receiver
// means all objects.
void processDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestUtil : public QObject
{
    Q_OBJECT

private slots:
    void makeUrl_data();
    void makeUrl();
    void fromHtmlEscaped_data();
    void fromHtmlEscaped();
    void sizeToMB_data();
    void sizeToMB();
    void getDomain_data();
    void getDomain();
    void splitStringToModel_data();
    void splitStringToModel();
    void utf8CheckIsValid_data();
    void utf8CheckIsValid();
    void prepareHTMLForDocument_data();
    void prepareHTMLForDocument();
    void parsePlainText_data();
    void parsePlainText();

    void findHelpers();
    void duplicateNames();
    void hasDuplicateObject();
    void renameDuplicateNames();
    void removeDuplicateNames();
    void freeLists();
    void sortAndJoin();
    void findResourceById();

    void addXmlJson();
    void saveJson();
    void saveJsonKeepsOldFileOnFailure();
    void sqlEval();
    void totalRAM();
};

void TestUtil::makeUrl_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("bare host with blanks") << "  example.org \t" << "https://example.org";
    QTest::newRow("http kept") << " http://a.b/c " << "http://a.b/c";
    QTest::newRow("any scheme") << "ftp://files.x" << "ftp://files.x";
    // Not recognised as having a scheme, so it gets the prefix like a bare host.
    QTest::newRow("scheme marker case-sensitive") << "HTTPS:/x" << "https://HTTPS:/x";
    QTest::newRow("empty") << "" << "https://";
}

void TestUtil::makeUrl()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(Util::makeUrl(text), expected);
}

void TestUtil::fromHtmlEscaped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("all four") << "&quot;a&quot; &gt; &lt;b&gt; &amp; c"
                              << "\"a\" > <b> & c";
    // Each entity is decoded once. If "&amp;" were replaced before "&lt;", this text would become
    // "&lt;" and then "<".
    QTest::newRow("no double unescape") << "&amp;lt;" << "&lt;";
    QTest::newRow("upper case") << "&AMP;lt; &QUOT;&Gt;" << "&lt; \">";
    QTest::newRow("plain") << "no entities" << "no entities";
    // Only the four entities of the first row are decoded; others pass through unchanged.
    QTest::newRow("unknown entity kept") << "&nbsp;&apos;" << "&nbsp;&apos;";
}

void TestUtil::fromHtmlEscaped()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(Util::fromHtmlEscaped(text), expected);
}

void TestUtil::sizeToMB_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << qint64(0) << "0.00 MB";
    // A megabyte is 1000000 bytes here, not 2^20: 999999 bytes are 0.999999, shown as 1.00, and
    // 1234567 bytes are shown as 1.23.
    QTest::newRow("rounds up") << qint64(999999) << "1.00 MB";
    QTest::newRow("example") << qint64(1234567) << "1.23 MB";
    // Far beyond 32 bits, so a size narrowed to `int` on the way would show.
    QTest::newRow("large") << qint64(5000000000000) << "5000000.00 MB";
    QTest::newRow("negative") << qint64(-2500000) << "-2.50 MB";
}

void TestUtil::sizeToMB()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, expected);
    QCOMPARE(Util::sizeToMB(bytes), expected);
}

void TestUtil::getDomain_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");
    QTest::newRow("https") << "https://www.example.org/path?q=1" << "www.example.org";
    QTest::newRow("port and user") << "http://user:pw@host.net:8080/" << "host.net";
    // Without a scheme the text parses as a path and has no host, so the result is empty and not
    // the name.
    QTest::newRow("bare name") << "example.org" << "";
    QTest::newRow("empty") << "" << "";
    // The encoded form of an international name is turned back into readable characters.
    QTest::newRow("idn decoded") << "https://xn--bcher-kva.de/" << "bücher.de";
    QTest::newRow("upper case host") << "HTTPS://WWW.EXAMPLE.ORG" << "www.example.org";
}

void TestUtil::getDomain()
{
    QFETCH(QString, url);
    QFETCH(QString, expected);
    QCOMPARE(Util::getDomain(url), expected);
}

void TestUtil::splitStringToModel_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    // Pieces hold at most 10000 characters. The three strings of 10000, 10000 and 5000 use
    // different letters, so a cut made one place off would mix letters and fail the comparison.
    const QString a(10000, QLatin1Char('a'));
    const QString b(10000, QLatin1Char('b'));
    const QString c(5000, QLatin1Char('c'));
    // Text is also divided between a closing and an opening bracket; both brackets stay with their
    // tags.
    QTest::newRow("adjacent tags") << "<a><b>" << QStringList{"<a>", "<b>"};
    QTest::newRow("empty lines dropped") << "x\n\n\ny\n" << QStringList{"x", "y"};
    QTest::newRow("25000 characters") << a + b + c << QStringList{a, b, c};
    // A text that fills a piece exactly must not be followed by an empty one.
    QTest::newRow("exactly 10000") << a << QStringList{a};
    QTest::newRow("empty") << "" << QStringList{};
}

void TestUtil::splitStringToModel()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(Util::splitStringToModel(text), expected);
}

void TestUtil::utf8CheckIsValid_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("ascii") << QByteArray("plain text") << true;
    QTest::newRow("C3 A9") << QByteArray("\xC3\xA9") << true;
    QTest::newRow("three bytes") << QByteArray("\xE2\x82\xAC") << true;
    QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x98\x80") << true;
    // ED 9F BF is the last sequence before the surrogate range and ED A0 80, further down, is the
    // first inside it. The two rows fix the boundary from both sides.
    QTest::newRow("ED 9F BF allowed") << QByteArray("\xED\x9F\xBF") << true;
    // Overlong forms pass this check, so a true result does not mean strictly valid UTF-8.
    QTest::newRow("overlong not rejected") << QByteArray("\xC0\x80") << true;
    // A lead byte at the end of the text with its continuation missing counts as invalid; the same
    // goes for the four-byte form cut after three.
    QTest::newRow("C3 alone") << QByteArray("\xC3") << false;
    QTest::newRow("ED A0 80 surrogate") << QByteArray("\xED\xA0\x80") << false;
    QTest::newRow("FF") << QByteArray("\xFF") << false;
    QTest::newRow("lone continuation") << QByteArray("a\x80") << false;
    QTest::newRow("bad continuation") << QByteArray("\xE2\x28\xA1") << false;
    QTest::newRow("truncated four") << QByteArray("\xF0\x9F\x98") << false;
}

void TestUtil::utf8CheckIsValid()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    std::wstring text = wideBytes(bytes);
    QCOMPARE(Util::utf8_check_is_valid(text), valid);
    // Only the low 8 bits of each element are examined.
    for (wchar_t &element : text)
        element |= 0x4100;
    // 0x4100 sets only bits above the low byte, e.g. 0xC3 becomes 0x41C3, so the verdict must be
    // the same as before.
    QCOMPARE(Util::utf8_check_is_valid(text), valid);
}

void TestUtil::prepareHTMLForDocument_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");
    // Line feeds are removed, not replaced by blanks: "a\nb" becomes "ab".
    QTest::newRow("line feeds") << "<p>a\nb</p>\n" << "<p>ab</p>";
    QTest::newRow("style") << "<p>a</p><style>p { color: red; }</style><b>b</b>"
                           << "<p>a</p><b>b</b>";
    QTest::newRow("style over lines") << "<style>\np {}\n</style>x" << "x";
    // A greedy match would run from the first opening tag to the last closing one and take "keep"
    // with it.
    QTest::newRow("non-greedy") << "<style>a</style>keep<style>b</style>" << "keep";
    // Tags are matched in lower case only, and a block without its closing tag stays as it is.
    QTest::newRow("upper-case style kept") << "<STYLE>p{}</STYLE>x" << "<STYLE>p{}</STYLE>x";
    QTest::newRow("script") << "<script src=\"a.js\"></script>y<script>f()</script>"
                            << "y";
    QTest::newRow("style then script") << "<style>s</style><script>t</script>z" << "z";
    QTest::newRow("unclosed style kept") << "<style>p{}" << "<style>p{}";
}

void TestUtil::prepareHTMLForDocument()
{
    QFETCH(QString, html);
    QFETCH(QString, expected);
    QCOMPARE(Util::prepareHTMLForDocument(html), expected);
}

void TestUtil::parsePlainText_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");
    // The boundary between two blocks becomes one blank, so words of neighbouring paragraphs,
    // table cells or lines do not run together.
    QTest::newRow("paragraphs") << "<p>Hello</p><p>World</p>" << "Hello World";
    // Runs of blanks and tabs shrink to one blank, and those at the ends go. The content of the
    // style block must not show up as text.
    QTest::newRow("style and blanks") << "<style>p{color:red}</style><p>  a \t  b </p>"
                                      << "a b";
    QTest::newRow("image") << "x<img src=\"q.png\">y" << "x y";
    QTest::newRow("script") << "<script>alert(1)</script>text" << "text";
    // Entities are decoded after the markup has been told apart, so an escaped "<tag>" survives as
    // text.
    QTest::newRow("entities") << "&lt;tag&gt; &amp; &quot;q&quot;" << "<tag> & \"q\"";
    QTest::newRow("line break") << "<div>line1<br>line2</div>" << "line1 line2";
    QTest::newRow("table") << "<table><tr><td>a</td></tr><tr><td>b</td></tr></table>"
                           << "a b";
    QTest::newRow("empty") << "" << "";
}

void TestUtil::parsePlainText()
{
    QFETCH(QString, html);
    QFETCH(QString, expected);
    QCOMPARE(Util::parsePlainText(html), expected);
}

void TestUtil::findHelpers()
{
    QObject parent;
    // The objects get "id0", "id1" and "id2" in this order; the lookups below rely on that.
    QList<QVariant> list = makeObjects(&parent, {"Report", "Other", "Third"});
    auto *first = list.at(0).value<ObjectBase *>();
    auto *third = list.at(2).value<ObjectBase *>();

    // A miss gives -1 for an index and null for an object. Identifiers are compared with case, as
    // "ID1" shows.
    QCOMPARE(Util::findIndexById(QStringLiteral("id1"), {}), -1);
    QCOMPARE(Util::findIndexById(QStringLiteral("id1"), list), 1);
    QCOMPARE(Util::findIndexById(QStringLiteral("ID1"), list), -1);
    QCOMPARE(Util::findObjectById(QStringLiteral("id2"), list), third);
    QCOMPARE(Util::findObjectById(QStringLiteral("missing"), list), nullptr);

    // Overload for plain pointers. "Other" is left out, so its "id1" must not be found although
    // the object exists.
    QList<ObjectBase *> pointers{first, third};
    QCOMPARE(Util::findObjectById(QStringLiteral("id2"), pointers), third);
    QCOMPARE(Util::findObjectById(QStringLiteral("id1"), pointers), nullptr);

    QCOMPARE(Util::findObjectByName(QStringLiteral("Report"), list), first);
    // Looking up by name respects case, while `hasDuplicate()` ignores it but still compares whole
    // names: "REPORT" clashes with "Report", "Repor" does not.
    QCOMPARE(Util::findObjectByName(QStringLiteral("REPORT"), list), nullptr);
    QCOMPARE(Util::hasDuplicate(list, QStringLiteral("REPORT")), first);
    QCOMPARE(Util::hasDuplicate(list, QStringLiteral("Repor")), nullptr);

    // Entries without an object are passed over.
    list.prepend(QVariant(QStringLiteral("id1")));
    // The prepended string has the very text searched for and still does not match. It does count
    // as a position, so the index moves from 1 to 2.
    QCOMPARE(Util::findIndexById(QStringLiteral("id1"), list), 2);
    QCOMPARE(Util::findObjectByName(QStringLiteral("Report"), list), first);
}

void TestUtil::duplicateNames()
{
    QObject parent;
    // "Beta" and "BETA" clash because case is ignored. They stand at the same index only by the
    // way the lists are built; "Alpha" and "gamma" have no partner.
    const QList<QVariant> left = makeObjects(&parent, {"Alpha", "Beta"});
    const QList<QVariant> right = makeObjects(&parent, {"gamma", "BETA"});
    const QList<QVariant> disjoint = makeObjects(&parent, {"Delta"});
    QVERIFY(Util::hasVariantListDuplicateNames(left, right));
    QVERIFY(Util::hasVariantListDuplicateNames(right, left));
    QVERIFY(!Util::hasVariantListDuplicateNames(left, disjoint));
    QVERIFY(!Util::hasVariantListDuplicateNames(left, {}));
}

void TestUtil::hasDuplicateObject()
{
    QObject parent;
    // A tab and a group of the same name stand side by side without clashing; which of them is
    // returned shows that the kind was compared too.
    Resource *tab = makeResource(&parent, QStringLiteral("r1"), QStringLiteral("News"), false);
    Resource *group = makeResource(&parent, QStringLiteral("g1"), QStringLiteral("News"), true);
    const QList<QVariant> resources{QVariant::fromValue(tab), QVariant::fromValue(group)};

    Resource *newTab = makeResource(&parent, QStringLiteral("r2"), QStringLiteral("NEWS"), false);
    Resource *newGroup = makeResource(&parent, QStringLiteral("g2"), QStringLiteral("news"), true);
    QCOMPARE(Util::hasDuplicateObject(resources, QVariant::fromValue(newTab)), tab);
    QCOMPARE(Util::hasDuplicateObject(resources, QVariant::fromValue(newGroup)), group);
    // A resource is no duplicate of itself, and a group never clashes with a tab.
    QCOMPARE(Util::hasDuplicateObject(resources, QVariant::fromValue(tab)), nullptr);
    // Held as an ObjectBase pointer the candidate is still taken as a resource.
    ObjectBase *asBase = newGroup;
    // The static type in the `QVariant` is `ObjectBase *`, so the group flag can only be found by
    // casting to the real type. Taken as a plain object it would clash with the tab instead.
    QCOMPARE(Util::hasDuplicateObject(resources, QVariant::fromValue(asBase)), group);
    // A plain candidate counts as no group.
    auto *plain = new ObjectBase(&parent);
    plain->setName(QStringLiteral("news"));
    QCOMPARE(Util::hasDuplicateObject(resources, QVariant::fromValue(plain)), tab);

    // Plain entries clash when they carry an identifier, whatever the candidate's.
    auto *anonymous = new ObjectBase(QStringLiteral("Proxy"), QString(), QDateTime(), QString(),
                                     &parent);
    // Gets no `setId()`, so the clash below relies on the constructor giving it an identifier of
    // its own.
    auto *named = new ObjectBase(&parent);
    named->setName(QStringLiteral("proxy"));
    auto *candidate = new ObjectBase(&parent);
    candidate->setName(QStringLiteral("PROXY"));
    // The same identifier on purpose: for plain objects it does not exempt the candidate, whereas
    // a resource is not matched against itself.
    candidate->setId(named->id());
    const QList<QVariant> plainList{QVariant::fromValue(anonymous), QVariant::fromValue(named)};
    QCOMPARE(Util::hasDuplicateObject(plainList, QVariant::fromValue(candidate)), named);
    QCOMPARE(Util::hasDuplicateObject({QVariant::fromValue(anonymous)},
                                      QVariant::fromValue(candidate)),
             nullptr);
    // A candidate that is no object gives null, even though its text equals a name in the list.
    QCOMPARE(Util::hasDuplicateObject(plainList, QVariant(QStringLiteral("proxy"))), nullptr);
}

void TestUtil::renameDuplicateNames()
{
    QObject parent;
    // "proxy (1)" occupies the first number for "Proxy", ignoring case, so the next free one is 2.
    // The "%2" would be mistaken for a placeholder if the name went through `QString::arg()` as a
    // pattern.
    const QList<QVariant> existing = makeObjects(&parent, {"Proxy", "proxy (1)", "50%2 off"});
    QList<QVariant> incoming =
        makeObjects(&parent, {"Proxy", "PROXY", "Fresh", "Proxy", "50%2 OFF"});
    auto *fresh = incoming.at(2).value<ObjectBase *>();
    QSignalSpy freshSpy(fresh, &ObjectBase::nameChanged);

    Util::renameDuplicateNames(existing, incoming);
    // Numbers are chosen against `existing` alone, so the two incoming "Proxy" entries both become
    // "Proxy (2)". The incoming spelling is kept: "PROXY" becomes "PROXY (2)".
    QCOMPARE(namesOf(incoming), (QStringList{"Proxy (2)", "PROXY (2)", "Fresh", "Proxy (2)",
                                             "50%2 OFF (1)"}));
    // A name without a clash is left untouched, so no change signal goes out for it.
    QCOMPARE(freshSpy.count(), 0);
    QCOMPARE(namesOf(existing), (QStringList{"Proxy", "proxy (1)", "50%2 off"}));
}

void TestUtil::removeDuplicateNames()
{
    QObject parent;
    const QList<QVariant> existing = makeObjects(&parent, {"Keep", "Drop"});
    QList<QVariant> incoming = makeObjects(&parent, {"drop", "new", "DROP", "Keep"});
    // Taken before the call, because the removed entries vanish from the list. Each `QPointer`
    // turns null when its object is destroyed, which makes the deletion visible.
    QList<QPointer<ObjectBase>> guards;
    for (const QVariant &entry : std::as_const(incoming))
        guards.append(entry.value<ObjectBase *>());

    Util::removeDuplicateNames(existing, incoming);
    // "drop" and "DROP" both match "Drop", and "Keep" matches itself. Only "new" stays, and the
    // existing list must not change.
    QCOMPARE(namesOf(incoming), QStringList{"new"});
    // Deletion is deferred: the removed objects live until the event loop runs.
    QVERIFY(guards.at(0) && guards.at(2) && guards.at(3));
    processDeferredDeletes();
    QVERIFY(!guards.at(0) && !guards.at(2) && !guards.at(3));
    // The entry that stayed in the list must outlive the pending deletions.
    QVERIFY(guards.at(1));
    QCOMPARE(namesOf(existing), (QStringList{"Keep", "Drop"}));
}

void TestUtil::freeLists()
{
    // Created without a parent, so only the function under test frees them.
    auto *object = new ObjectBase();
    auto *resource = new Resource();
    QPointer<ObjectBase> objectGuard(object);
    QPointer<Resource> resourceGuard(resource);
    // The number and the empty variant have nothing to free and must be passed over, yet the list
    // still ends up empty.
    QList<QVariant> variants{QVariant::fromValue(object), QVariant(42),
                             QVariant::fromValue(resource), QVariant()};
    Util::freeVariantList(variants);
    QVERIFY(variants.isEmpty());
    // The objects outlive the call and go only when the deferred deletions are delivered.
    QVERIFY(objectGuard && resourceGuard);
    processDeferredDeletes();
    QVERIFY(!objectGuard && !resourceGuard);

    auto *plain = new QObject();
    QPointer<QObject> plainGuard(plain);
    // A null pointer in the list must be tolerated.
    QList<QObject *> objects{plain, nullptr};
    Util::freeQObjectList(objects);
    QVERIFY(objects.isEmpty());
    QVERIFY(plainGuard);
    processDeferredDeletes();
    QVERIFY(!plainGuard);
}

void TestUtil::sortAndJoin()
{
    QObject parent;
    QList<QVariant> list = makeObjects(&parent, {"beta", "Alpha", "gamma", "ALPHA2"});
    Util::sortVariantListByName(list);
    // Sorted without regard to case. By character code "ALPHA2" would come before "Alpha", since
    // 'L' sorts before 'l'.
    QCOMPARE(namesOf(list), (QStringList{"Alpha", "ALPHA2", "beta", "gamma"}));

    QList<QVariant> target = makeObjects(&parent, {"a"});
    // Appends the second list behind the first, keeping the order. The passed list is a temporary,
    // but its objects live on under `parent`.
    Util::joinVariantLists(target, makeObjects(&parent, {"b", "c"}));
    QCOMPARE(namesOf(target), (QStringList{"a", "b", "c"}));
}

void TestUtil::findResourceById()
{
    QObject parent;
    // Declared after `parent`, so that they are destroyed before it and leave its child list. In
    // the opposite order the parent would try to delete objects on the stack.
    WorkspaceBase first(&parent);
    WorkspaceBase second(&parent);
    Resource *unnamed = makeResource(&parent, QString(), QStringLiteral("Ungrouped"), true);
    Resource *one = makeResource(&parent, QStringLiteral("r1"), QStringLiteral("One"), false);
    Resource *two = makeResource(&parent, QStringLiteral("r2"), QStringLiteral("Two"), false);
    first.setResources({QVariant::fromValue(unnamed), QVariant::fromValue(one)});
    second.setResources({QVariant::fromValue(two)});
    // The number is no workspace and must be skipped. "r2" is in the second workspace, so the
    // search has to go on after the first one misses.
    const QList<QVariant> workspaces{QVariant(7), QVariant::fromValue(&first),
                                     QVariant::fromValue(&second)};

    QCOMPARE(Util::findResourceById(QStringLiteral("r1"), workspaces), one);
    QCOMPARE(Util::findResourceById(QStringLiteral("r2"), workspaces), two);
    QCOMPARE(Util::findResourceById(QStringLiteral("r3"), workspaces), nullptr);
    // An empty identifier finds nothing, although the group "Ungrouped" has an empty one too.
    QCOMPARE(Util::findResourceById(QString(), workspaces), nullptr);

    // The first hit decides, even when it is no resource.
    WorkspaceBase odd(&parent);
    auto *plain = new ObjectBase(&parent);
    plain->setId(QStringLiteral("r2"));
    odd.setResources({QVariant::fromValue(plain)});
    QCOMPARE(Util::findResourceById(QStringLiteral("r2"),
                                    {QVariant::fromValue(&odd), QVariant::fromValue(&second)}),
             nullptr);
}

void TestUtil::addXmlJson()
{
    QString xmlText;
    QXmlStreamWriter xml(&xmlText);
    QJsonObject json;
    Util::AddXmlJson(QStringLiteral("Name"), QStringLiteral("a<b"), &json, &xml);
    // Without a writer only the JSON object is filled, so "Size" must be absent from the XML text
    // below.
    Util::AddXmlJson(QStringLiteral("Size"), QStringLiteral("12"), &json, nullptr);
    // The writer escapes "<" for XML, while the JSON keeps the raw value.
    QCOMPARE(xmlText, QStringLiteral("<Name>a&lt;b</Name>"));
    QCOMPARE(json.value(QStringLiteral("Name")).toString(), QStringLiteral("a<b"));
    QCOMPARE(json.value(QStringLiteral("Size")).toString(), QStringLiteral("12"));
}

void TestUtil::saveJson()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.json"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // Longer than the new document, so remains of the old content would show if the file were
    // overwritten without being cut.
    old.write(QByteArray(4096, 'x'));
    old.close();

    const QJsonDocument document(QJsonObject{{QStringLiteral("key"), QStringLiteral("v")},
                                             {QStringLiteral("n"), 3}});
    QVERIFY(Util::saveJson(path, document));
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    QCOMPARE(bytes, document.toJson(QJsonDocument::Indented));
    QVERIFY(!bytes.contains('\r'));

    // Missing folders are not created: the call returns false, logs one warning and leaves nothing
    // behind.
    const QString nowhere = dir.filePath(QStringLiteral("no/such/folder/doc.json"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Util::saveJson")));
    QVERIFY(!Util::saveJson(nowhere, document));
    QVERIFY(!QFile::exists(nowhere));
}

void TestUtil::saveJsonKeepsOldFileOnFailure()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.json"));
    const QByteArray good = QJsonDocument(QJsonObject{{QStringLiteral("good"), true}}).toJson();
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(good), good.size());
    file.close();

    // More than 200000 bytes as JSON against a limit of 65536, so writing has to fail partway and
    // not at opening.
    const QJsonObject big{{QStringLiteral("blob"), QString(200000, QLatin1Char('x'))}};
    bool saved = true;
    {
        // Lives only inside this block, so the checks after it are made once the limit object is
        // gone. `active()` is verified because without a working limit the save would succeed.
        FileSizeLimit limit(65536);
        QVERIFY(limit.active());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Util::saveJson")));
        saved = Util::saveJson(path, QJsonDocument(big));
    }
    QVERIFY(!saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), good);
    // The failed attempt must not leave a temporary file beside the old one.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("doc.json")});
}

void TestUtil::sqlEval()
{
    QTemporaryDir dir;
    const QString connectionName = QStringLiteral("tst_util_sqleval");
    {
        // The block ends the life of `db` and `setup` before the connection is removed. Qt warns
        // that a connection is still in use if a copy or a query outlives `removeDatabase()`.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(dir.filePath(QStringLiteral("eval.sqlite")));
        QVERIFY(db.open());
        QSqlQuery setup(db);
        QVERIFY(setup.exec(QStringLiteral("CREATE TABLE t (n INTEGER, s TEXT)")));
        QVERIFY(setup.exec(QStringLiteral("INSERT INTO t VALUES (3, 'x'), (5, '12'), (9, '')")));

        QCOMPARE(Util::SqlEval(db, QStringLiteral("SELECT COUNT(*) FROM t")), 3);
        // The result is the first column of the first row as an integer: of 9, 5 and 3 only the 9
        // is read.
        QCOMPARE(Util::SqlEval(db, QStringLiteral("SELECT n FROM t ORDER BY n DESC")), 9);
        // Text is converted where it is a number, "12" giving 12. Text that is none, a result
        // without rows and a failed query all give 0, so 0 alone does not tell these cases apart.
        QCOMPARE(Util::SqlEval(db, QStringLiteral("SELECT s FROM t WHERE n = 5")), 12);
        QCOMPARE(Util::SqlEval(db, QStringLiteral("SELECT s FROM t WHERE n = 3")), 0);
        QCOMPARE(Util::SqlEval(db, QStringLiteral("SELECT n FROM t WHERE n > 100")), 0);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("Util::SqlEval")));
        QCOMPARE(Util::SqlEval(db, QStringLiteral("SELECT nothing FROM nowhere")), 0);

        // The query of a partly read result was finished: the table is not locked.
        QVERIFY(setup.exec(QStringLiteral("DROP TABLE t")));
        db.close();
    }
    // Named connections stay registered for the whole program, so this frees the name. `dir` is
    // still alive here and deletes the database file afterwards.
    QSqlDatabase::removeDatabase(connectionName);
}

// /proc/meminfo gives kB; the figure is in MiB, as sysinfo's total divided by 2^20.
void TestUtil::totalRAM()
{
    const quint64 mib = Util::totalRAM();
    QVERIFY(mib > 0);
    // Widened before multiplying, as the product can exceed a 32-bit `long`. For example, 4194304
    // pages of 4096 bytes are 2^34 bytes, which gives 16384 MiB.
    const quint64 expected = quint64(sysconf(_SC_PHYS_PAGES)) * quint64(sysconf(_SC_PAGESIZE))
                             / (1024 * 1024);
    // Allows a difference of one MiB for rounding. One is added on either side instead of
    // subtracted, since `expected - 1` would wrap around for an unsigned 0.
    QVERIFY2(mib + 1 >= expected && mib <= expected + 1,
             qPrintable(QStringLiteral("%1 vs %2").arg(mib).arg(expected)));
}

// Unlike the guiless variant, this creates a GUI application object when the Gui or Widgets module
// is linked in.
QTEST_MAIN(TestUtil)
#include "tst_util.moc"
