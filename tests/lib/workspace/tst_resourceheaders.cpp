/*
 * Checks a resource's header list together with the header table in TrelkDatabase, first the
 * database alone, then the list, then removal, which touches both. Every test gets a new temporary
 * folder from init, and the database objects are locals that are gone before cleanup removes it.
 * HeaderRows works on the same file beside the TrelkDatabase under test, to add rows and to read
 * back what is left. Header objects and header rows are made separately, so a removal test has to
 * create both with the same identifier, after the row of the resource they belong to.
 */
#include "workspace/resource.h"
#include "workspace/trelkdatabase.h"

#include "headerrows.h"
#include "logcapture.h"

#include <QDir>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Adds a header in memory only; a test that needs a matching row inserts it with
// HeaderRows::addHeader. The resource is the parent and deletes the header at the latest with
// itself, so callers must not delete the returned pointer.
ObjectBase *makeHeader(Resource &resource, const QString &name, const QString &value)
{
    auto *header = new ObjectBase(&resource);
    header->setName(name);
    header->setValue(value);
    resource.addHeader(header);
    return header;
}

// Returns the names in list order, so comparing the result checks order and duplicates too. Each
// entry must hold an ObjectBase pointer, because it is dereferenced without a check.
QStringList headerNames(const Resource &resource)
{
    QStringList names;
    for (const QVariant &entry : resource.headers())
        names.append(entry.value<ObjectBase *>()->name());
    return names;
}

// Must be called before the removal it is meant for. ignoreMessage does more than hide the
// warning: the test fails if the text, which has to match in full, is not logged.
void expectIgnoredRemoval()
{
    QTest::ignoreMessage(QtWarningMsg,
                         "Resource::removeHeader ignored an invalid entry or database");
}

} // namespace

class TestResourceHeaders : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newFileGetsHeaderTableAndItsParents();
    void reopeningAnExistingFileLogsNothing();
    void unopenableFileIsReported();
    void deleteHeaderRemovesOnlyThatRow();
    void deleteHeaderJoinsAnOpenTransaction();
    void secondBeginTransactionFails();
    void twoInstancesOnOneFile();

    void getHeaderByName_data();
    void getHeaderByName();
    void addHeaderObjectAppendsSilently();
    void addHeaderSlotNotifiesLater();
    void removeHeaderDeletesRowEntryAndObject_data();
    void removeHeaderDeletesRowEntryAndObject();
    void removeHeaderIgnoresInvalidInput_data();
    void removeHeaderIgnoresInvalidInput();
    void writingHeadersPropertyChangesNothing();

private:
    QString databasePath() const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

// QtTest calls this before each test method and again for each data row, so no row ever sees a
// file left by another. If the folder cannot be made, the test method itself is not run.
void TestResourceHeaders::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestResourceHeaders::cleanup()
{
    m_dir.reset();
}

QString TestResourceHeaders::databasePath() const
{
    // The path lies in a folder that starts empty, so the first TrelkDatabase opened on it creates
    // the file.
    return m_dir->filePath(QStringLiteral("db.sqlite"));
}

// The database object lives only inside its braces: constructing it creates the tables, and what
// is read afterwards has to have outlasted its destruction.
void TestResourceHeaders::newFileGetsHeaderTableAndItsParents()
{
    { TrelkDatabase database(databasePath()); }
    HeaderRows rows(databasePath());
    QVERIFY(rows.isOpen());

    // The header table is compared whole and in order. Statements that insert into it without
    // naming columns depend on exactly these four in this sequence.
    QCOMPARE(rows.columns(QStringLiteral("header")),
             QStringList({"uid", "resource_id", "name", "header"}));
    // The columns the headers' parents are made with lead; later ones follow.
    QCOMPARE(rows.columns(QStringLiteral("resource")).mid(0, 11),
             QStringList({"uid", "workspace_id", "name", "url", "user_agent", "is_group",
                          "initial_script", "exec_initial_script", "sequence",
                          "add_location_heads", "target_id"}));
    QCOMPARE(rows.columns(QStringLiteral("target")).mid(0, 3),
             QStringList({"uid", "name", "path"}));
    QCOMPARE(rows.columns(QStringLiteral("workspace")).mid(0, 9),
             QStringList({"uid", "proxy_id", "name", "proxy_enabled", "logo", "logo_type",
                          "rating", "dns", "dns_type"}));
    // Unlike the three tables above, of which only the leading columns are compared, this one is
    // compared whole, so any column added to proxy fails here.
    QCOMPARE(rows.columns(QStringLiteral("proxy")),
             QStringList({"uid", "name", "port", "ip", "user", "password", "type",
                          "public_ip", "country"}));
    // A header needs an existing resource: the foreign keys hold.
    QVERIFY(!rows.addHeader("h1", "no-such-resource", "Accept", "x"));
}

void TestResourceHeaders::reopeningAnExistingFileLogsNothing()
{
    { TrelkDatabase database(databasePath()); }
    HeaderRows rows(databasePath());
    QVERIFY(rows.addResource("r1"));
    QVERIFY(rows.addHeader("h1", "r1", "Accept", "x"));

    // Capturing starts after the first construction, so only the second opening is observed.
    // Bringing an up-to-date file to the current schema must not log anything, such as a complaint
    // about a column that is already there.
    LogCapture log;
    { TrelkDatabase database(databasePath()); }
    QCOMPARE(log.messages(), QStringList());
    // The row added between the two openings shows that opening again keeps the existing data.
    QCOMPARE(rows.headerUids(), QStringList{"h1"});
}

// A folder in the file's place: every schema statement is logged with the connection's
// error, the migration cannot start, and nothing is written afterwards.
void TestResourceHeaders::unopenableFileIsReported()
{
    // The capture has to exist before the database, because the messages counted below are logged
    // while it is being constructed.
    LogCapture log;
    TrelkDatabase database(m_dir->path());
    // Each failing statement logs one message, so these two counts follow the schema: a further
    // CREATE TABLE or ALTER TABLE statement changes the number expected here.
    QCOMPARE(log.messagesContaining(QStringLiteral("CREATE TABLE")).size(), 6);
    QCOMPARE(log.messagesContaining(QStringLiteral("ALTER TABLE")).size(), 34);
    QVERIFY(!database.isValid());
    QCOMPARE(log.messagesContaining(QStringLiteral("Cannot migrate resource connection")).size(),
             1);
    // With no usable connection the delete is turned away before it reaches the database and
    // leaves one message. It does not crash, and nothing is returned to the caller.
    database.deleteHeader(QStringLiteral("h1"));
    QCOMPARE(log.messagesContaining(QStringLiteral("TrelkDatabase::exec refused")).size(), 1);
}

void TestResourceHeaders::deleteHeaderRemovesOnlyThatRow()
{
    TrelkDatabase database(databasePath());
    HeaderRows rows(databasePath());
    QVERIFY(rows.addResource("r1"));
    QVERIFY(rows.addHeader("h1", "r1", "Accept", "x"));
    QVERIFY(rows.addHeader("h2", "r1", "Accept-Language", "y"));

    LogCapture log;
    database.deleteHeader(QStringLiteral("h1"));
    QCOMPARE(rows.headerUids(), QStringList{"h2"});
    // An identifier that matches no row is not an error: no row goes and, as the empty log shows,
    // nothing is reported.
    database.deleteHeader(QStringLiteral("no-such-header"));
    QCOMPARE(rows.headerUids(), QStringList{"h2"});
    QCOMPARE(log.messages(), QStringList());
}

void TestResourceHeaders::deleteHeaderJoinsAnOpenTransaction()
{
    TrelkDatabase database(databasePath());
    HeaderRows rows(databasePath());
    QVERIFY(rows.addResource("r1"));
    QVERIFY(rows.addHeader("h1", "r1", "Accept", "x"));
    QVERIFY(rows.addHeader("h2", "r1", "Accept", "y"));

    // Inside the caller's transaction deleteHeader must not commit by itself, or the rollback
    // could not bring h1 back. The rows go from h1 and h2, to both again after the rollback, to h1
    // alone after the commit, to none after the last delete.
    QVERIFY(database.beginTransaction());
    database.deleteHeader(QStringLiteral("h1"));
    database.rollbackTransaction();
    QCOMPARE(rows.headerUids(), QStringList({"h1", "h2"}));

    QVERIFY(database.beginTransaction());
    database.deleteHeader(QStringLiteral("h2"));
    database.commitTransaction();
    QCOMPARE(rows.headerUids(), QStringList{"h1"});

    // Without a transaction of the caller's the write commits on its own.
    database.deleteHeader(QStringLiteral("h1"));
    QCOMPARE(rows.headerUids(), QStringList());
}

void TestResourceHeaders::secondBeginTransactionFails()
{
    TrelkDatabase database(databasePath());
    HeaderRows rows(databasePath());
    QVERIFY(rows.addResource("r1"));
    QVERIFY(rows.addHeader("h1", "r1", "Accept", "x"));

    QVERIFY(database.beginTransaction());
    // Has to be set up before the failing call. The pattern is anchored to the start only, so the
    // rest of the error text may vary.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^TrelkDatabase::beginTransaction"));
    QVERIFY(!database.beginTransaction());
    // The first transaction is still open and still holds the write.
    database.deleteHeader(QStringLiteral("h1"));
    // This rollback is the real check: had the failed second begin ended the first transaction,
    // the delete would have been committed on its own and h1 would be missing below.
    database.rollbackTransaction();
    QCOMPARE(rows.headerUids(), QStringList{"h1"});
}

void TestResourceHeaders::twoInstancesOnOneFile()
{
    TrelkDatabase first(databasePath());
    TrelkDatabase second(databasePath());
    HeaderRows rows(databasePath());
    QVERIFY(rows.addResource("r1"));
    QVERIFY(rows.addHeader("h1", "r1", "Accept", "x"));
    QVERIFY(rows.addHeader("h2", "r1", "Accept", "y"));

    // Both instances stay open together, and each delete must be complete when it returns. A lock
    // left behind by the first would stop the second, and h2 would remain.
    first.deleteHeader(QStringLiteral("h1"));
    second.deleteHeader(QStringLiteral("h2"));
    QCOMPARE(rows.headerUids(), QStringList());
}

void TestResourceHeaders::getHeaderByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expectedValue");
    QTest::addColumn<bool>("found");

    // The lookup takes the whole name and respects case: of these rows only Accept and X-Twice are
    // found, while accept and Accept- are not.
    QTest::newRow("exact name") << "Accept" << "first" << true;
    QTest::newRow("first of two with the name") << "X-Twice" << "one" << true;
    QTest::newRow("case differs") << "accept" << "" << false;
    QTest::newRow("prefix only") << "Accept-" << "" << false;
    QTest::newRow("absent") << "Cookie" << "" << false;
}

void TestResourceHeaders::getHeaderByName()
{
    QFETCH(QString, name);
    QFETCH(QString, expectedValue);
    QFETCH(bool, found);
    Resource resource;
    makeHeader(resource, "Accept", "first");
    makeHeader(resource, "X-Twice", "one");
    // The list accepts a second header of the same name. The lookup returns the one added first,
    // so X-Twice gives "one".
    makeHeader(resource, "X-Twice", "two");

    const QVariant entry = resource.getHeaderByName(name);
    // A miss is an invalid QVariant, not a valid one holding a null pointer, so callers can test
    // isValid before they take the object out.
    QCOMPARE(entry.isValid(), found);
    if (found)
        QCOMPARE(entry.value<ObjectBase *>()->value(), expectedValue);
}

void TestResourceHeaders::addHeaderObjectAppendsSilently()
{
    Resource resource;
    QSignalSpy changed(&resource, &Resource::headersChanged);
    ObjectBase *header = makeHeader(resource, "Accept", "x");

    QCOMPARE(resource.headers().size(), 1);
    QCOMPARE(resource.headers().first().value<ObjectBase *>(), header);
    // The addHeader slot without arguments announces with a delay, so a count of 0 straight after
    // the call would prove little. The wait gives a late signal time to arrive.
    QTest::qWait(200);
    QCOMPARE(changed.count(), 0);
}

void TestResourceHeaders::addHeaderSlotNotifiesLater()
{
    Resource resource;
    QSignalSpy changed(&resource, &Resource::headersChanged);
    resource.addHeader();

    QCOMPARE(resource.headers().size(), 1);
    auto *header = resource.headers().first().value<ObjectBase *>();
    QCOMPARE(header->parent(), &resource);
    // The slot gives the new header an identifier at once but leaves its name empty for the user
    // to fill in.
    QCOMPARE(header->id().size(), 38);
    QVERIFY(header->name().isEmpty());
    // The entry is in the list when the slot returns, but the signal comes only once the event
    // loop runs. The extra wait after it shows that it is sent once and not repeated.
    QCOMPARE(changed.count(), 0);
    QVERIFY(changed.wait(1000));
    QTest::qWait(200);
    QCOMPARE(changed.count(), 1);
}

void TestResourceHeaders::removeHeaderDeletesRowEntryAndObject_data()
{
    QTest::addColumn<bool>("emitSignal");

    QTest::newRow("with notification") << true;
    QTest::newRow("without notification") << false;
}

void TestResourceHeaders::removeHeaderDeletesRowEntryAndObject()
{
    QFETCH(bool, emitSignal);
    TrelkDatabase database(databasePath());
    HeaderRows rows(databasePath());
    Resource resource;
    QVERIFY(rows.addResource(resource.id()));
    ObjectBase *kept = makeHeader(resource, "Accept", "x");
    // A QPointer, because the object is destroyed during the test and the last check has to see
    // that without touching freed memory.
    QPointer<ObjectBase> removed = makeHeader(resource, "Accept-Language", "y");
    // The rows take their identifiers from the header objects, which is how removeHeader can find
    // the row that belongs to an entry.
    QVERIFY(rows.addHeader(kept->id(), resource.id(), kept->name(), kept->value()));
    QVERIFY(rows.addHeader(removed->id(), resource.id(), removed->name(), removed->value()));

    QSignalSpy changed(&resource, &Resource::headersChanged);
    resource.removeHeader(resource.getHeaderByName("Accept-Language"), &database, emitSignal);

    QCOMPARE(headerNames(resource), QStringList{"Accept"});
    QCOMPARE(rows.headerUids(), QStringList{kept->id()});
    QCOMPARE(changed.count(), 0);
    // The entry and the row are gone as soon as the call returns. The signal and the deletion of
    // the object may need the event loop, so they are checked after this wait. Passing false
    // leaves out the signal and nothing else.
    QTest::qWait(300);
    QCOMPARE(changed.count(), emitSignal ? 1 : 0);
    QVERIFY(removed.isNull());
}

// Nothing changes: no row, no entry, no object goes.
void TestResourceHeaders::removeHeaderIgnoresInvalidInput_data()
{
    QTest::addColumn<QString>("entryKind");
    QTest::addColumn<QString>("databaseKind");

    // Each row spoils one argument and keeps the other valid, so a refusal can be traced to a
    // single cause.
    QTest::newRow("invalid entry") << "invalid" << "trelk";
    QTest::newRow("entry without an object") << "text" << "trelk";
    QTest::newRow("header of another resource") << "foreign" << "trelk";
    QTest::newRow("no database") << "own" << "none";
    QTest::newRow("database of another kind") << "own" << "other";
}

void TestResourceHeaders::removeHeaderIgnoresInvalidInput()
{
    QFETCH(QString, entryKind);
    QFETCH(QString, databaseKind);
    TrelkDatabase database(databasePath());
    HeaderRows rows(databasePath());
    Resource resource;
    Resource other;
    QVERIFY(rows.addResource(resource.id()));
    QVERIFY(rows.addResource(other.id()));
    QPointer<ObjectBase> own = makeHeader(resource, "Accept", "x");
    // Has the same name as the resource's own header, so a removal that compared names instead of
    // objects would take out the wrong one.
    QPointer<ObjectBase> foreign = makeHeader(other, "Accept", "y");
    QVERIFY(rows.addHeader(own->id(), resource.id(), "Accept", "x"));
    QVERIFY(rows.addHeader(foreign->id(), other.id(), "Accept", "y"));
    QObject notADatabase;

    // Stays a default, invalid QVariant for the kind "invalid". The kind "text" holds the name of
    // a header that exists, which must still be refused because it is no header object.
    QVariant entry;
    if (entryKind == "text")
        entry = QStringLiteral("Accept");
    else if (entryKind == "foreign")
        entry = other.getHeaderByName("Accept");
    else if (entryKind == "own")
        entry = resource.getHeaderByName("Accept");
    QObject *target = databaseKind == "trelk" ? &database
                      : databaseKind == "other" ? &notADatabase
                                                : nullptr;

    QSignalSpy changed(&resource, &Resource::headersChanged);
    expectIgnoredRemoval();
    // Asks for the signal, so the count of 0 below comes from the refusal and not from the flag.
    resource.removeHeader(entry, target, true);
    QTest::qWait(200);

    QCOMPARE(headerNames(resource), QStringList{"Accept"});
    QCOMPARE(headerNames(other), QStringList{"Accept"});
    QCOMPARE(rows.headerUids(), QStringList({own->id(), foreign->id()}));
    QVERIFY(!own.isNull());
    QVERIFY(!foreign.isNull());
    QCOMPARE(changed.count(), 0);
}

void TestResourceHeaders::writingHeadersPropertyChangesNothing()
{
    Resource resource;
    ObjectBase *header = makeHeader(resource, "Accept", "x");
    QSignalSpy changed(&resource, &Resource::headersChanged);

    // The write is accepted, so setProperty returns true, but the value is dropped: the empty list
    // does not clear the headers. They change only through the resource's own methods.
    QVERIFY(resource.setProperty("headers", QVariantList()));
    QCOMPARE(resource.property("headers").toList().size(), 1);
    QCOMPARE(resource.headers().first().value<ObjectBase *>(), header);
    QCOMPARE(changed.count(), 0);
}

// Even without a GUI this main creates a QCoreApplication, whose event loop the waits above depend
// on.
QTEST_GUILESS_MAIN(TestResourceHeaders)
#include "tst_resourceheaders.moc"
