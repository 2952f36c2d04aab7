#include "casemanagerpagedriver.h"

#include "casemanagerharness.h"
#include "quickitemsearch.h"
#include "xvfbtestmain.h"

#include "capture/osintedit.h"
#include "controller/quilloncontroller.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>
#include <QWheelEvent>

#include <memory>

namespace {

const QString Example = QStringLiteral("example.com");
const QString News = QStringLiteral("news.org");
const QString ExampleSeed = QStringLiteral(R"(example.com div ["more","show"])");
const QString NewsSeed = QStringLiteral(R"(news.org span ["read more"])");
const QStringList SeedList{Example, News};
const QStringList SeedFile{ExampleSeed, NewsSeed};
// Members the editor never writes, put into the file beside its own.
const QString KeptNote = QStringLiteral("kept note");
const QJsonArray KeptSelectors{QStringLiteral("a.more")};
const QString KeptVersion = QStringLiteral("user-1");

// The host made as the settings window is: by the main window, on itself,
// destroyed once closed.
const char *const Opener = R"((function () {
    const host = quillonWindow.createPopup("qrc:/OsintEditorHost.qml",
                                           {objectName: "osintEditorHost"}, false)
    host.open()
    return host
})())";

QJsonObject generic(const QJsonObject &entry)
{
    const QJsonObject settings = entry.value(entry.keys().value(0)).toObject();
    return settings.value("expander").toObject().value("generic").toObject();
}

// One line per element of the file's list: domain, tag and the stored
// expressions as JSON.
QStringList summary(const QJsonArray &domains)
{
    QStringList lines;
    for (const QJsonValue &value : domains) {
        const QJsonObject entry = value.toObject();
        const QJsonObject settings = generic(entry);
        lines << entry.keys().value(0) + ' ' + settings.value("tag").toString() + ' '
                     + QString::fromUtf8(QJsonDocument(settings.value("regex").toArray())
                                             .toJson(QJsonDocument::Compact));
    }
    return lines;
}

} // namespace

// The OSINT editor over the real controller's domains model and its file in
// a home folder of the test's own, on a host popup of the main window made
// anew for each case, used with the pointer and the keys; the file is read
// back after every edit. One controller for all cases: it holds the splash
// for eight seconds.
class TestOsintEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void selectionFillsTheFields();
    void edits_data();
    void edits();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void unusableFileKeepsListAndFile();
    void domainFromUrl_data();
    void domainFromUrl();
    void writtenDomainFieldKeepsItsText();
    void longListScrolls();
    void withoutControllerShowsNothing();

private:
    QQuickWindow *window() const { return m_harness->mainWindow(); }
    OsintEdit *model() const { return m_harness->controller()->osintEdit(); }
    QString filePath() const;
    QByteArray fileText() const;
    QJsonObject fileDocument() const;
    bool writeFile(const QByteArray &text) const;
    bool seed();
    bool openHost();
    QQuickItem *item(const QString &name) const { return m_page->item(name); }
    QList<QQuickItem *> rows() const;
    QQuickItem *row(const QString &domain) const;
    bool clickRow(const QString &domain) const;
    bool fill(const QString &field, const QString &text) const;
    QStringList fields() const;
    QString highlighted() const;
    void verifyRowLooks() const;
    void verifyFile(const QStringList &expected) const;
    QObject *deleteQuestion() const;

    std::unique_ptr<CaseManagerHarness> m_harness;
    std::unique_ptr<CaseManagerPageDriver> m_page;
    QPointer<QObject> m_host;
};

void TestOsintEditor::initTestCase()
{
    m_harness = std::make_unique<CaseManagerHarness>();
    QVERIFY(m_harness->prepare());
    QVERIFY(m_harness->start());
    QVERIFY(window());
    QTRY_VERIFY(window()->isExposed());
    m_page = std::make_unique<CaseManagerPageDriver>(*m_harness);
    QCOMPARE(QFileInfo(filePath()).absolutePath(),
             QDir(m_harness->appDataDir()).filePath("config"));
}

// The same two domains before every case, then a host of its own.
void TestOsintEditor::init()
{
    QVERIFY(seed());
    QCOMPARE(model()->domains(), SeedList);
    verifyFile(SeedFile);
    QVERIFY(openHost());
}

void TestOsintEditor::cleanup()
{
    if (QObject *question = deleteQuestion())
        QMetaObject::invokeMethod(question, "close");
    if (m_host)
        QMetaObject::invokeMethod(m_host, "close");
    QTRY_VERIFY(!m_host);
}

QString TestOsintEditor::filePath() const
{
    return QDir(m_harness->appDataDir()).filePath("config/osint.user.json");
}

QByteArray TestOsintEditor::fileText() const
{
    QFile file(filePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonObject TestOsintEditor::fileDocument() const
{
    return QJsonDocument::fromJson(fileText()).object();
}

bool TestOsintEditor::writeFile(const QByteArray &text) const
{
    QFile file(filePath());
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

// Empties the model through its own calls, adds the two domains, then gives
// the file members of the user's own that every later edit must keep.
bool TestOsintEditor::seed()
{
    if (!QDir().mkpath(QFileInfo(filePath()).absolutePath()) || !writeFile(R"({"domains": []})"))
        return false;
    while (!model()->domains().isEmpty()) {
        model()->setActiveDomain(model()->domains().constFirst());
        model()->remove();
    }
    model()->setActiveDomain(QString());
    model()->add(Example, "div", "more\nshow");
    model()->setActiveDomain(QString());
    model()->add(News, "span", "read more");
    model()->setActiveDomain(QString());
    QJsonObject document = fileDocument();
    QJsonArray domains;
    for (const QJsonValue &value : document.value("domains").toArray()) {
        QJsonObject entry = value.toObject();
        const QString name = entry.keys().value(0);
        QJsonObject settings = entry.value(name).toObject();
        QJsonObject expander = settings.value("expander").toObject();
        QJsonObject kept = expander.value("generic").toObject();
        kept.insert("selectors", KeptSelectors);
        expander.insert("generic", kept);
        settings.insert("expander", expander);
        settings.insert("note", KeptNote);
        entry.insert(name, settings);
        domains.append(entry);
    }
    document.insert("domains", domains);
    document.insert("version", KeptVersion);
    return writeFile(QJsonDocument(document).toJson());
}

bool TestOsintEditor::openHost()
{
    QQmlExpression opener(qmlContext(window()), window(), QString::fromUtf8(Opener));
    m_host = opener.evaluate().value<QObject *>();
    return !opener.hasError() && m_host
           && QTest::qWaitFor([this] { return m_host && m_host->property("opened").toBool(); })
           && item("osintEditor");
}

// The list's rows once it has laid out one for each listed domain: it makes
// them as it polishes. Callers look at what is found when they never come.
QList<QQuickItem *> TestOsintEditor::rows() const
{
    QList<QQuickItem *> found;
    static_cast<void>(QTest::qWaitFor([&] {
        found = findQuickItems(item("osintDomainList"), "osintDomainRow");
        return found.size() == model()->domains().size();
    }));
    return found;
}

QQuickItem *TestOsintEditor::row(const QString &domain) const
{
    for (QQuickItem *candidate : rows())
        if (candidate->property("rowDomain").toString() == domain)
            return candidate;
    return nullptr;
}

bool TestOsintEditor::clickRow(const QString &domain) const
{
    return m_page->click(row(domain));
}

// Clicks the field, replaces its text by keys and leaves the focus there.
bool TestOsintEditor::fill(const QString &field, const QString &text) const
{
    QQuickItem *target = item(field);
    if (!m_page->click(target))
        return false;
    QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window(), Qt::Key_Delete);
    m_page->type(text);
    return target->property("text").toString() == text;
}

QStringList TestOsintEditor::fields() const
{
    return {item("osintDomain")->property("text").toString(),
            item("osintTag")->property("text").toString(),
            item("osintRegex")->property("text").toString()};
}

// The domain whose row shows as the one being edited; empty when none does.
QString TestOsintEditor::highlighted() const
{
    QStringList active;
    for (QQuickItem *candidate : rows())
        if (candidate->property("active").toBool())
            active << candidate->property("rowDomain").toString();
    return active.join(',');
}

// The active row drawn apart from the others, its text in the accent.
void TestOsintEditor::verifyRowLooks() const
{
    const QList<QQuickItem *> shownRows = rows();
    QCOMPARE(shownRows.size(), model()->domains().size());
    for (QQuickItem *shown : shownRows) {
        const bool active = shown->property("rowDomain").toString() == model()->activeDomain();
        QQuickItem *text = findQuickItem(shown, "osintDomainRowText");
        QCOMPARE(shown->height(), 28.0);
        QCOMPARE(shown->property("color").value<QColor>(),
                 active ? QColor("#193A62") : QColor(Qt::transparent));
        QCOMPARE(text->property("color").value<QColor>(),
                 active ? QColor("#F9C712") : QColor("#D8E5F7"));
        QCOMPARE(text->property("font").value<QFont>().bold(), active);
        QCOMPARE(text->property("text").toString(), shown->property("rowDomain").toString());
        QCOMPARE(text->property("textFormat").toInt(), int(Qt::PlainText));
    }
}

// The file's list as expected, with the user's own members still there.
void TestOsintEditor::verifyFile(const QStringList &expected) const
{
    const QJsonObject document = fileDocument();
    QCOMPARE(document.value("version").toString(), KeptVersion);
    const QJsonArray domains = document.value("domains").toArray();
    QCOMPARE(summary(domains), expected);
    for (const QJsonValue &value : domains) {
        const QJsonObject entry = value.toObject();
        const QString name = entry.keys().value(0);
        if (name != Example && name != News)
            continue;
        QCOMPARE(entry.value(name).toObject().value("note").toString(), KeptNote);
        QCOMPARE(generic(entry).value("selectors").toArray(), KeptSelectors);
    }
}

QObject *TestOsintEditor::deleteQuestion() const
{
    return m_page->popup("osintDeleteConfirmation");
}

// A click on a row selects its domain; the fields show it and its values, the
// expressions one per line; the selection outlives the window.
void TestOsintEditor::selectionFillsTheFields()
{
    QCOMPARE(fields(), QStringList({"", "", ""}));
    QCOMPARE(item("osintDomain")->property("placeholderText").toString(),
             QString("Enter Domain Here"));
    QCOMPARE(item("osintTag")->property("placeholderText").toString(),
             QString("Enter HTML Tag Here"));
    QCOMPARE(item("osintRegex")->property("placeholderText").toString(),
             QString("Enter Regex here one per line"));
    QCOMPARE(highlighted(), QString());
    verifyRowLooks();
    QVERIFY(m_page->grab("osint-editor-nothing-selected"));

    QVERIFY(clickRow(News));
    QCOMPARE(model()->activeDomain(), News);
    QCOMPARE(fields(), QStringList({News, "span", "read more"}));
    QVERIFY(clickRow(Example));
    QCOMPARE(highlighted(), Example);
    QCOMPARE(fields(), QStringList({Example, "div", "more\nshow"}));
    verifyRowLooks();
    QVERIFY(m_page->grab("osint-editor-selected"));
    // Typing alone changes nothing anywhere.
    QVERIFY(fill("osintTag", "typed"));
    QCOMPARE(model()->activeTag(), QString("div"));
    verifyFile(SeedFile);

    QMetaObject::invokeMethod(m_host, "close");
    QTRY_VERIFY(!m_host);
    QVERIFY(openHost());
    QCOMPARE(highlighted(), Example);
    QCOMPARE(fields(), QStringList({Example, "div", "more\nshow"}));
}

void TestOsintEditor::edits_data()
{
    QTest::addColumn<QString>("active");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("regex");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("highlight");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("file");

    const QString addNew = QStringLiteral("osintAddNew");
    const QString save = QStringLiteral("osintSave");
    const QStringList empty{"", "", ""};

    QTest::newRow("add new, empty domain: selection and fields cleared, nothing added")
        << Example << addNew << "" << "p" << "x" << SeedList << "" << empty << SeedFile;
    QTest::newRow("add new, listed domain in capitals: its values replaced, fields cleared")
        << "" << addNew << "NEWS.Org" << "h2" << "open\n\nmore" << SeedList << "" << empty
        << QStringList{ExampleSeed, R"(news.org h2 ["open","","more"])"};
    QTest::newRow("add new, new domain: appended with one empty expression, active kept")
        << News << addNew << "forum.net" << "li" << "" << QStringList{Example, News, "forum.net"}
        << "forum.net" << QStringList{"forum.net", "li", ""}
        << QStringList{ExampleSeed, NewsSeed, R"(forum.net li [""])"};
    QTest::newRow("add new, blanks kept: nothing trimmed or checked")
        << "" << addNew << " pad.example " << " d[iv " << " (\\d+ \n " << QStringList{
               Example, News, " pad.example "}
        << " pad.example " << QStringList{" pad.example ", " d[iv ", " (\\d+ \n "}
        << QStringList{ExampleSeed, NewsSeed, R"( pad.example   d[iv  [" (\\d+ "," "])"};
    QTest::newRow("add new, markup in the name: listed as typed")
        << "" << addNew << "<b>x</b>.test" << "a" << "<i>" << QStringList{
               Example, News, "<b>x</b>.test"}
        << "<b>x</b>.test" << QStringList{"<b>x</b>.test", "a", "<i>"}
        << QStringList{ExampleSeed, NewsSeed, R"(<b>x</b>.test a ["<i>"])"};
    QTest::newRow("save, new name while one is active: the active entry renamed")
        << Example << save << "shop.example" << "button" << "show all"
        << QStringList{News, "shop.example"} << "shop.example"
        << QStringList{"shop.example", "button", "show all"}
        << QStringList{NewsSeed, R"(shop.example button ["show all"])"};
    QTest::newRow("save, new name with none active: appended and highlighted")
        << "" << save << "Blog.Test" << "a" << "x\ny" << QStringList{Example, News, "blog.test"}
        << "blog.test" << QStringList{"blog.test", "a", "x\ny"}
        << QStringList{ExampleSeed, NewsSeed, R"(blog.test a ["x","y"])"};
    QTest::newRow("save, the active entry: values replaced, middle line kept empty")
        << Example << save << Example << "section" << "a\n\nc" << SeedList << Example
        << QStringList{Example, "section", "a\n\nc"}
        << QStringList{R"(example.com section ["a","","c"])", NewsSeed};
    QTest::newRow("save, listed domain in capitals with none active: replaced in place")
        << "" << save << "EXAMPLE.COM" << "b" << "z" << SeedList << ""
        << QStringList{"EXAMPLE.COM", "b", "z"}
        << QStringList{R"(example.com b ["z"])", NewsSeed};
    QTest::newRow("save, empty domain: nothing changes")
        << Example << save << "" << "p" << "x" << SeedList << Example
        << QStringList{"", "p", "x"} << SeedFile;
}

// Each edit as the investigator makes it: a row clicked, the fields typed,
// a button; then the list, its highlight, the fields and the file.
void TestOsintEditor::edits()
{
    QFETCH(QString, active);
    QFETCH(QString, button);
    QFETCH(QString, domain);
    QFETCH(QString, tag);
    QFETCH(QString, regex);

    if (!active.isEmpty())
        QVERIFY(clickRow(active));
    QVERIFY(fill("osintDomain", domain));
    QVERIFY(fill("osintTag", tag));
    QVERIFY(fill("osintRegex", regex));
    QVERIFY(m_page->click(item(button)));

    QTEST(model()->domains(), "listed");
    QTEST(highlighted(), "highlight");
    QTEST(model()->activeDomain(), "highlight");
    QTEST(fields(), "shown");
    QFETCH(QStringList, file);
    verifyFile(file);
    verifyRowLooks();
    QVERIFY(m_page->grab("osint-editor-" + QString(QTest::currentDataTag())
                                                 .section(':', 0, 0)
                                                 .replace(QRegularExpression("[ ,]+"), "-")));
}

void TestOsintEditor::deleteAsksFirst_data()
{
    QTest::addColumn<QString>("active");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("file");

    const QStringList exampleShown{Example, "div", "more\nshow"};
    const QStringList empty{"", "", ""};

    QTest::newRow("cancel keeps the entry")
        << Example << Example << "cancel" << SeedList << exampleShown << SeedFile;
    QTest::newRow("escape keeps the entry and the typed name")
        << Example << News << "escape" << SeedList << QStringList{News, "div", "more\nshow"}
        << SeedFile;
    QTest::newRow("ok removes the highlighted entry, not the typed one")
        << Example << News << "ok" << QStringList{News} << empty << QStringList{NewsSeed};
    QTest::newRow("ok with none active removes nothing, fields emptied")
        << "" << News << "ok" << SeedList << empty << SeedFile;
}

void TestOsintEditor::deleteAsksFirst()
{
    QFETCH(QString, active);
    QFETCH(QString, typed);
    QFETCH(QString, answer);

    if (!active.isEmpty())
        QVERIFY(clickRow(active));
    QVERIFY(fill("osintDomain", typed));
    QVERIFY(m_page->click(item("osintDelete")));
    QPointer<QObject> question;
    QTRY_VERIFY((question = deleteQuestion()));
    // Centred over the whole main window, not over the editor.
    QCOMPARE(question->property("parent").value<QQuickItem *>(), window()->contentItem());
    QCOMPARE(question->property("confirmationTitle").toString(), QString("CONFIRMATION"));
    QCOMPARE(question->property("confirmationText").toString(), QString("Are You sure?"));
    QVERIFY(m_page->popupButton(question, "CANCEL"));
    QVERIFY(m_page->popupButton(question, "OK"));
    QCOMPARE(question->property("isExclamation").toBool(), false);
    // The settings window around it is already counted.
    QCOMPARE(window()->property("mainFormBlocked").toBool(), false);
    // Nothing goes before the answer.
    QCOMPARE(model()->domains(), SeedList);
    QVERIFY(m_page->grab("osint-editor-delete-question"));

    if (answer == "escape")
        QTest::keyClick(window(), Qt::Key_Escape);
    else
        QVERIFY(m_page->click(m_page->popupButton(question, answer == "ok" ? "OK" : "CANCEL")));
    QTRY_VERIFY(!question);

    QTEST(model()->domains(), "listed");
    QTEST(fields(), "shown");
    QCOMPARE(highlighted(), answer == "ok" ? QString() : active);
    QFETCH(QStringList, file);
    verifyFile(file);
    verifyRowLooks();
}

// A file that is no JSON is never replaced: the model refuses each edit and
// the editor goes on showing the model as it is.
void TestOsintEditor::unusableFileKeepsListAndFile()
{
    const QByteArray broken = "{\"domains\": [ not json";
    QVERIFY(clickRow(Example));
    QVERIFY(writeFile(broken));
    const QRegularExpression refusal("is not JSON");

    QVERIFY(fill("osintDomain", "late.example"));
    QTest::ignoreMessage(QtCriticalMsg, refusal);
    QVERIFY(m_page->click(item("osintAddNew")));
    QCOMPARE(model()->domains(), SeedList);
    QCOMPARE(fields(), QStringList({"", "", ""}));
    QCOMPARE(highlighted(), QString());
    QCOMPARE(fileText(), broken);

    QVERIFY(fill("osintDomain", "late.example"));
    QTest::ignoreMessage(QtCriticalMsg, refusal);
    QVERIFY(m_page->click(item("osintSave")));
    QCOMPARE(model()->domains(), SeedList);
    QCOMPARE(fileText(), broken);

    QVERIFY(clickRow(News));
    QVERIFY(m_page->click(item("osintDelete")));
    QObject *question = nullptr;
    QTRY_VERIFY((question = deleteQuestion()));
    QTest::ignoreMessage(QtCriticalMsg, refusal);
    QVERIFY(m_page->click(m_page->popupButton(question, "OK")));
    QTRY_VERIFY(!deleteQuestion());
    QCOMPARE(model()->domains(), SeedList);
    QCOMPARE(highlighted(), News);
    QCOMPARE(fields(), QStringList({News, "span", "read more"}));
    QCOMPARE(fileText(), broken);
    QVERIFY(m_page->grab("osint-editor-unusable-file"));
}

void TestOsintEditor::domainFromUrl_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");

    const QString kept = QStringLiteral("start.example");
    QTest::newRow("scheme, user and password, port, path, query, fragment")
        << QVariant("https://ada:s3cret@Shop.Example.com:8443/cart/view?item=4#reviews")
        << "Shop.Example.com";
    QTest::newRow("blanks around, no scheme") << QVariant("  www.example.org/path  ")
                                              << "www.example.org";
    QTest::newRow("user without password") << QVariant("ftp://ada@files.example.net/pub")
                                           << "files.example.net";
    QTest::newRow("query right after the host") << QVariant("http://q.example?x=1@y")
                                                << "q.example";
    QTest::newRow("about:blank unchanged") << QVariant("about:blank") << "about:blank";
    QTest::newRow("bracketed IPv6 with port") << QVariant("[::1]:8080") << "[::1]";
    QTest::newRow("bracketed IPv6 with scheme, port and path")
        << QVariant("http://[::1]:8080/page") << "[::1]";
    QTest::newRow("nothing but a port") << QVariant("http://:8080/") << kept;
    QTest::newRow("blank") << QVariant(" \t ") << kept;
    QTest::newRow("empty") << QVariant("") << kept;
    QTest::newRow("missing") << QVariant() << kept;
}

// Only the host of an address reaches the field, its letters as given.
void TestOsintEditor::domainFromUrl()
{
    QFETCH(QVariant, value);
    QObject *editor = item("osintEditor");
    QVERIFY(editor->setProperty("domainName", "start.example"));
    QVERIFY(QMetaObject::invokeMethod(editor, "setDomainFromUrl", Q_ARG(QVariant, value)));
    QTEST(item("osintDomain")->property("text").toString(), "expected");
    QCOMPARE(model()->domains(), SeedList);
    verifyFile(SeedFile);
}

// Once the page has written the domain, the field keeps it while the other
// fields go on following the selection; a save takes what is shown.
void TestOsintEditor::writtenDomainFieldKeepsItsText()
{
    QObject *editor = item("osintEditor");
    QVERIFY(clickRow(Example));
    QVERIFY(QMetaObject::invokeMethod(editor, "setDomainFromUrl",
                                      Q_ARG(QVariant, "https://Picked.Example/a")));
    QVERIFY(clickRow(News));
    QCOMPARE(fields(), QStringList({"Picked.Example", "span", "read more"}));
    QCOMPARE(editor->property("domainName").toString(), QString("Picked.Example"));
    QCOMPARE(editor->property("tag").toString(), QString("span"));
    QCOMPARE(editor->property("rgx").toString(), QString("read more"));
    QVERIFY(m_page->click(item("osintSave")));
    QCOMPARE(model()->domains(), QStringList({Example, "picked.example"}));
    QCOMPARE(highlighted(), QString("picked.example"));
    verifyFile({ExampleSeed, R"(picked.example span ["read more"])"});
    QCOMPARE(fields(), QStringList({"Picked.Example", "span", "read more"}));
    QVERIFY(m_page->grab("osint-editor-domain-from-page"));
}

// More domains than fit: the list clips them, the wheel brings the last one
// into view, and a click there selects it.
void TestOsintEditor::longListScrolls()
{
    for (int number = 1; number <= 28; ++number) {
        model()->setActiveDomain(QString());
        model()->add(QString("site-%1.example").arg(number, 2, 10, QChar('0')), "a", "x");
    }
    model()->setActiveDomain(QString());
    QQuickItem *list = item("osintDomainList");
    QTRY_VERIFY(list->property("contentHeight").toReal() > list->height());
    QVERIFY(list->clip());
    QVERIFY(findQuickItem(list, "osintDomainScrollBar")->property("size").toReal() < 1.0);
    QVERIFY(m_page->grab("osint-editor-long-list"));

    const QString last = QStringLiteral("site-28.example");
    const auto lastRow = [&]() -> QQuickItem * {
        for (QQuickItem *shown : findQuickItems(list, "osintDomainRow"))
            if (shown->property("rowDomain").toString() == last)
                return shown;
        return nullptr;
    };
    const auto inView = [&] {
        QQuickItem *shown = lastRow();
        return shown && list->mapRectToScene(list->boundingRect())
                            .contains(shown->mapRectToScene(shown->boundingRect()));
    };
    const QPointF centre = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
    static ulong stamp = 0;
    for (int turn = 0; turn < 30 && !inView(); ++turn) {
        QWheelEvent wheel(centre, window()->mapToGlobal(centre), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // The list takes the wheel's speed from the time stamps.
        stamp += 500;
        wheel.setTimestamp(stamp);
        QCoreApplication::sendEvent(window(), &wheel);
        QTRY_VERIFY(!list->property("moving").toBool());
    }
    QVERIFY(inView());
    QVERIFY(m_page->click(lastRow()));
    QCOMPARE(model()->activeDomain(), last);
    QCOMPARE(fields(), QStringList({last, "a", "x"}));
    QVERIFY(lastRow()->property("active").toBool());
    // The highlight ends where the bar begins.
    QQuickItem *bar = findQuickItem(list, "osintDomainScrollBar");
    QVERIFY(lastRow()->mapToScene(QPointF(lastRow()->width(), 0)).x()
            <= bar->mapToScene(QPointF(0, 0)).x());
    QVERIFY(m_page->grab("osint-editor-long-list-end"));
}

// Outside the program, with no controller, the editor lists and shows
// nothing and its buttons do nothing, without a warning.
void TestOsintEditor::withoutControllerShowsNothing()
{
    QQmlEngine engine;
    QQmlComponent component(&engine, QUrl("qrc:/OsintEditor.qml"));
    std::unique_ptr<QObject> editor(component.create());
    QVERIFY2(editor, qPrintable(component.errorString()));
    auto *root = qobject_cast<QQuickItem *>(editor.get());
    QCOMPARE(findQuickItem(root, "osintDomainList")->property("count").toInt(), 0);
    QTest::failOnWarning(QRegularExpression(".*"));
    for (const char *action : {"addNew", "saveDomain", "askDelete"})
        QVERIFY(QMetaObject::invokeMethod(editor.get(), action));
    for (const char *field : {"domainName", "tag", "rgx"})
        QCOMPARE(editor->property(field).toString(), QString());
}

int main(int argc, char *argv[])
{
    return runOnOwnXvfb<TestOsintEditor, QApplication>(argc, argv, QSize(1280, 1024));
}

#include "tst_osinteditor.moc"
