/*
 * Builds table models over two kinds of rows: those loaded from a temporary database, which the
 * constructor fills once, and those made in memory. Each table takes a new list from newRows,
 * fills it and gives it to models parented to this object, so sorting one table leaves the others
 * as they were. The models point into those lists, which fixes the order of teardown: models,
 * rows, database.
 */
#include "tablefixtures.h"

#include "maillistmodel.h"
#include "plaintablemodel.h"
#include "testmailcontroller.h"

#include "traffic/interception/rrtablemodel.h"
#include "traffic/interception/tableviewmodel.h"

#include "database/acquisitiondatabase.h"

#include "storedexchange.h"

#include <QDateTime>
#include <QTimeZone>

namespace {

const QString AcquisitionId = QStringLiteral("A-20261228-090000000UTC");

// Stored out of time order, so that the opening sort shows; times in ms from 1970.
const QList<StoredExchange> Exchanges{
    {"21", "GET", "HTTP/1.1 200 OK", "text/html", "https://site.test/index.html", 5000,
     "<html>index</html>"},
    {"22", "POST", "HTTP/1.1 404 Not Found", "application/json", "https://api.site.test/q", 9000,
     "{\"found\":false}"},
    {"23", "GET", "HTTP/1.1 301 Moved", "text/plain", "https://site.test/old", 1000, QByteArray()},
    {"24", "GET", "HTTP/1.1 200 OK", "image/png", "https://cdn.site.test/logo.png", 7000,
     QByteArray(3000, 'p')},
    {"25", "GET", "HTTP/1.1 200 OK", "text/css", "https://cdn.site.test/site.css", 3000, "body{}"},
    {"26", "GET", "HTTP/1.1 500 Internal Server Error", "text/<i>html</i>",
     "https://site.test/error", 11000, "<b>failed</b>"},
    {"27", "GET", "HTTP/1.1 204 No Content", "text/plain", "https://site.test/ping", 2000,
     QByteArray()},
    {"28", "GET", "HTTP/1.1 200 OK", "application/javascript", "https://cdn.site.test/app.js",
     8000, "let a = 1"},
};

struct Mail
{
    const char *sender;
    const char *receiver;
    const char *folder;
    const char *subject;
};

const QList<Mail> Mails{
    {"anna@mail.test", "case@mail.test", "INBOX", "Invoice March"},
    {"bert@mail.test", "case@mail.test", "INBOX", "Meeting moved"},
    {"carl@mail.test", "case@mail.test", "Archive", "<b>urgent</b>"},
    {"dora@mail.test", "case@mail.test", "INBOX", "Re: contract"},
    {"emil@mail.test", "case@mail.test", "Sent", "Photos"},
};

} // namespace

TableFixtures::TableFixtures(QObject *parent)
    : QObject(parent)
{
    // Returning here leaves m_database null, which is why the destructor tests it. Callers must
    // find error() empty before they ask for requestTable, which uses the database directly.
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    m_database = AcquisitionDatabase::create(m_dir.filePath(QStringLiteral("acquisition.db")),
                                             AcquisitionId, 2, false);
    if (!m_database->isReady())
        m_error = m_database->lastError();
    else if (!storeExchanges(*m_database->getTableRequestResponse(), Exchanges))
        m_error = QStringLiteral("a body was not stored");
}

TableFixtures::~TableFixtures()
{
    // The models read their rows until they go.
    qDeleteAll(children());
    // The unique_ptrs free only the lists, so the row objects are deleted here, once no model
    // reads them.
    for (const auto &rows : m_rowLists)
        qDeleteAll(*rows);
    // Closed last: the request models were given its raw pointer.
    if (m_database)
        m_database->Close();
}

QString TableFixtures::error() const
{
    return m_error;
}

// Each list has its own heap allocation, so the pointer handed to a model stays valid when
// m_rowLists grows and moves its elements.
QList<QObject *> *TableFixtures::newRows()
{
    m_rowLists.push_back(std::make_unique<QList<QObject *>>());
    return m_rowLists.back().get();
}

QObject *TableFixtures::requestTable()
{
    QList<QObject *> *rows = newRows();
    m_database->LoadRR(*rows);
    auto *table = new RRTableModel(*rows, m_database.data(), this);
    return new TableViewModel(table, this);
}

QObject *TableFixtures::mailController(int count)
{
    QList<QObject *> *rows = newRows();
    const QDateTime first(QDate(2026, 12, 1), QTime(9, 0), QTimeZone::utc());
    // Received newest first, so that the list's own opening sort shows.
    for (int i = count - 1; i >= 0; --i) {
        auto *message = new QObject;
        // The samples repeat when count exceeds their number: message 7 takes entry 7 % 5 = 2 and
        // is received at 09:07.
        const Mail &mail = Mails.at(i % Mails.size());
        message->setProperty("marked", i == 1 || i == 4);
        message->setProperty("received", first.addSecs(60 * i));
        message->setProperty("sender", QString::fromLatin1(mail.sender));
        message->setProperty("receiver", QString::fromLatin1(mail.receiver));
        message->setProperty("folder", QString::fromLatin1(mail.folder));
        const QString subject = QString::fromLatin1(mail.subject);
        // Repeated samples get their index appended to keep subjects distinct: message 7 becomes
        // "<b>urgent</b> 7", while message 2 keeps the plain text.
        message->setProperty("subject", i < Mails.size()
                                            ? subject
                                            : subject + QLatin1Char(' ') + QString::number(i));
        rows->append(message);
    }
    // Made before the list because the list's callback captures it; each cell write then raises
    // selectedChanged.
    auto *controller = new TestMailController(this);
    auto *list = new MailListModel(
        rows, [controller] { emit controller->selectedChanged(); }, this);
    // Set before the controller is handed out: its model property is CONSTANT, so QML gets no
    // notice of a later change.
    controller->setModel(new TableViewModel(list, this));
    return controller;
}

QObject *TableFixtures::plainTable(int columns)
{
    QList<QObject *> *rows = newRows();
    // The names appear in the cells: the first row reads "first A", "first B" and so on.
    for (const char *name : {"first", "second", "third"}) {
        rows->append(new QObject);
        rows->last()->setObjectName(QString::fromLatin1(name));
    }
    return new TableViewModel(new PlainTableModel(rows, columns, this), this);
}

QObject *TableFixtures::controllerWithoutModel()
{
    // A bare QObject has no model property, so QML reads it as undefined.
    return new QObject(this);
}
