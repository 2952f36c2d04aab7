/*
 * Builds table models for QML tests by writing records into a new data folder and reading them
 * back through the loaders, so the rows come from storage and not from hand-made objects. Each
 * builder checks what was read, then hands the model and rows to publish, which settles ownership
 * before QML sees them. Failures go through fail, which keeps the text and gives the caller null.
 * The remaining calls alter a model already built, or serve and count images on the local server.
 */
#include "tablefixtures.h"

#include "casedatafolder.h"
#include "localhttpserver.h"

#include "cases/tables/acquisitiontablemodel.h"
#include "cases/tables/casetablemodel.h"
#include "cases/tables/evidencetablemodel.h"
#include "cases/tables/tableviewmodel.h"

#include "database/case.h"
#include "session/acquisition.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>

#include <algorithm>

namespace {

// Fixed in UTC, so ids don't depend on the machine's clock or time zone.
const QDateTime FirstDay(QDate(2024, 1, 1), QTime(10, 0), Qt::UTC);

// Ids carry their creation time; a day apart, so the first is the oldest.
QString idOn(const char *prefix, int day)
{
    return QLatin1String(prefix) + FirstDay.addDays(day).toString(
               QStringLiteral("yyyyMMdd-HHmmsszzz")) + QStringLiteral("UTC");
}

// Shared by the registered response and the request count, so both use the same target: "a"
// becomes /a.png.
QByteArray imagePath(const QString &name)
{
    return '/' + name.toUtf8() + ".png";
}

QByteArray pngBytes()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TableFixtures::TableFixtures(QObject *parent)
    : QObject(parent), m_server(std::make_unique<LocalHttpServer>())
{
    // No one can be connected to errorChanged yet, so this failure is seen by reading error.
    if (!m_server->listen())
        fail(QStringLiteral("the image server did not listen"));
}

// Defined here because the header only forward-declares the types held by unique_ptr, and deleting
// them needs the full definitions.
TableFixtures::~TableFixtures() = default;

QString TableFixtures::imageUrl(const QString &name)
{
    m_server->setResponse(imagePath(name), 200, pngBytes(), {{"Content-Type", "image/png"}});
    return m_server->url(QString::fromUtf8(imagePath(name)));
}

int TableFixtures::imageRequests(const QString &name) const
{
    const QList<LocalHttpServer::Request> requests = m_server->requests();
    return int(std::count_if(requests.cbegin(), requests.cend(),
                             [target = imagePath(name)](const LocalHttpServer::Request &r) {
                                 // Compares the whole target, so a request with a query string
                                 // added would not count.
                                 return r.target == target;
                             }));
}

QObject *TableFixtures::cases(const QStringList &descriptions)
{
    CaseDataFolder *folder = newFolder();
    for (int i = 0; i < descriptions.size(); ++i) {
        // Index 2 gets C-20240103-100000000UTC and EXT-3: ids count days from 0, external numbers
        // from 1.
        const QString id = idOn("C-", i);
        if (!folder->addCase({id, QStringLiteral("EXT-%1").arg(i + 1), QStringLiteral("Open"),
                              descriptions.at(i), {}}))
            return fail(QStringLiteral("case %1 not written").arg(id));
    }
    const QList<QObject *> rows =
        CaseTableModel::LoadCases(nullptr, folder->storage->frozen(), {});
    if (rows.size() != descriptions.size())
        return fail(QStringLiteral("%1 cases read back").arg(rows.size()));
    return publish(new TableViewModel(QSharedPointer<CaseTableModel>::create()),
                   rows);
}

QObject *TableFixtures::acquisitions(int count)
{
    CaseDataFolder *folder = newFolder();
    const QString caseId = idOn("C-", 0);
    if (!folder->addCase({caseId, QStringLiteral("EXT-1"), QStringLiteral("Open"), {}, {}}))
        return fail(QStringLiteral("case not written"));
    // The last value grows with the index, 60000 then 120000, so no two rows share it.
    for (int i = 0; i < count; ++i)
        if (!folder->addAcquisition(caseId, {idOn("A-", i), QStringLiteral("Page %1").arg(i + 1),
                                             0, 0, 60000 * (i + 1)}))
            return fail(QStringLiteral("acquisition %1 not written").arg(i));
    QList<QObject *> cases = CaseTableModel::LoadCases(nullptr, folder->storage->frozen(), {});
    // Any count but one leaves item null, and the failure branch then deletes whatever was read.
    auto *item = cases.size() == 1 ? qobject_cast<Case *>(cases.first()) : nullptr;
    if (!item || !loadPendingAcquisitions(item, folder->storage, folder->session)) {
        qDeleteAll(cases);
        return fail(QStringLiteral("acquisitions not read back"));
    }
    auto *model = new TableViewModel(QSharedPointer<AcquisitionTableModel>::create());
    // The case goes with the model, because the rows shown are taken from it.
    item->setParent(model);
    return publish(model, item->acquisitions());
}

QObject *TableFixtures::evidence(int count)
{
    CaseDataFolder *folder = newFolder();
    const QString caseId = idOn("C-", 0);
    const QString acquisitionId = idOn("A-", 0);
    if (!folder->addCase({caseId, QStringLiteral("EXT-1"), QStringLiteral("Open"), {}, {}})
        || !folder->addAcquisition(caseId, {acquisitionId, QStringLiteral("Page"), 0, count}))
        return fail(QStringLiteral("acquisition not written"));
    QList<QObject *> cases = CaseTableModel::LoadCases(nullptr, folder->storage->frozen(), {});
    auto *item = cases.size() == 1 ? qobject_cast<Case *>(cases.first()) : nullptr;
    if (!item || !loadPendingAcquisitions(item, folder->storage, folder->session)
        || item->acquisitions().size() != 1) {
        qDeleteAll(cases);
        return fail(QStringLiteral("acquisition not read back"));
    }
    auto *acquisition = qobject_cast<Acquisition *>(item->acquisitions().first());
    folder->session->setCaseId(caseId);
    // The null test comes first, so the loader never gets an acquisition that failed the cast.
    if (!acquisition || !loadPendingEvidence(acquisition, folder->storage, folder->session)) {
        delete item;
        return fail(QStringLiteral("evidence not read back"));
    }
    auto *model = new TableViewModel(QSharedPointer<EvidenceTableModel>::create());
    item->setParent(model);
    return publish(model, acquisition->evidences());
}

void TableFixtures::markAltered(QObject *model, int row, bool altered)
{
    auto *table = qobject_cast<TableViewModel *>(model);
    // A null or foreign model fails the cast and ends here too, before the row is used as an
    // index.
    if (!table || row < 0 || row >= table->rowCountReal()) {
        fail(QStringLiteral("no row %1 to mark").arg(row));
        return;
    }
    table->tableModel()->rows.at(row)->setProperty("integrityAltered", altered);
    // Setting a property on the row object does not itself tell the view, hence the refresh.
    table->refresh();
}

void TableFixtures::forgetWidth(QObject *model, int column)
{
    // A model of another type is ignored and leaves error as it was, unlike in markAltered.
    if (auto *table = qobject_cast<TableViewModel *>(model))
        table->tableModel()->columnWidths[column] = -1;
}

void TableFixtures::showAsImages(QObject *model, int column)
{
    if (auto *table = qobject_cast<TableViewModel *>(model))
        table->tableModel()->columnKinds[column] = TableModel::Image;
}

void TableFixtures::sort(QObject *model, int column)
{
    if (auto *table = qobject_cast<TableViewModel *>(model))
        table->sortByColumn(column);
}

CaseDataFolder *TableFixtures::newFolder()
{
    // The vector holds pointers, so the returned folder stays put when later calls make the vector
    // grow. It is kept until the fixture goes, even if the table fails.
    m_folders.push_back(std::make_unique<CaseDataFolder>());
    return m_folders.back().get();
}

// The rows go with the model; QML must not take it over.
QObject *TableFixtures::publish(TableViewModel *model, const QList<QObject *> &rows)
{
    // QML takes ownership of a parentless object returned from an invokable and may collect it; a
    // parent prevents that.
    model->setParent(this);
    // Rows that already have a parent keep it; only loose ones are given to the model.
    for (QObject *row : rows)
        if (!row->parent())
            row->setParent(model);
    model->setItems(rows);
    return model;
}

// Returns null so that a builder can report and leave in one statement. A later success does not
// clear the text.
QObject *TableFixtures::fail(const QString &what)
{
    m_error = what;
    emit errorChanged();
    return nullptr;
}
