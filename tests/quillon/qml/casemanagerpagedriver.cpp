/*
 * Finds items of the main window by object name and sends mouse and key events to the place where
 * they are drawn. Table access goes from a record's id to its model row, from there to a cell that
 * is scrolled into view when needed, and then to a click on that cell's centre. No item is kept
 * between calls, because the page may rebuild its delegates at any time. The harness must outlive
 * the driver, and its main window must exist before any lookup.
 */
#include "casemanagerpagedriver.h"

#include "casemanagerharness.h"
#include "quickitemsearch.h"
#include "windowgrab.h"

#include "controller/quilloncontroller.h"
#include "database/case.h"
#include "session/acquisition.h"
#include "cases/tables/tableviewmodel.h"

#include <QQuickItem>
#include <QStringList>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>

CaseManagerPageDriver::CaseManagerPageDriver(CaseManagerHarness &harness) : m_harness(harness) {}

QQuickWindow *CaseManagerPageDriver::window() const
{
    return m_harness.mainWindow();
}

QQuickItem *CaseManagerPageDriver::item(const QString &name) const
{
    return findQuickItem(window()->contentItem(), name);
}

QObject *CaseManagerPageDriver::object(const QString &name) const
{
    // The search of drawn items comes first, so a shown item wins over another object of the same
    // name. findChild walks QObject parents instead, which also reaches objects that have no place
    // in the scene.
    if (QQuickItem *shown = item(name))
        return shown;
    return window()->findChild<QObject *>(name);
}

QObject *CaseManagerPageDriver::popup(const QString &name) const
{
    return openPopup(window(), name);
}

QQuickItem *CaseManagerPageDriver::popupButton(QObject *popup, const QString &text)
{
    // The leading :: picks the free function; without it the method would call itself without end.
    return ::popupButton(popup, text);
}

int CaseManagerPageDriver::caseRow(const QString &caseId) const
{
    return rowOf(m_harness.controller()->caseModel(), caseId);
}

int CaseManagerPageDriver::acquisitionRow(const QString &uid) const
{
    return rowOf(m_harness.controller()->acquisitionModel(), uid);
}

int CaseManagerPageDriver::rowOf(TableViewModel *model, const QString &id)
{
    // Counts the real rows alone, so the filler rows below them are not compared. The row is
    // looked up on each call, as it shifts when records are added or removed.
    for (int row = 0; row < model->rowCountReal(); ++row)
        if (model->data(model->index(row, 0)).toString() == id)
            return row;
    return -1;
}

// The first column's cell of that row, where the table shows it.
QQuickItem *CaseManagerPageDriver::cell(const QString &table, int row) const
{
    QQuickItem *body = findQuickItem(item(table), QStringLiteral("tableBody"));
    if (!body)
        return nullptr;
    const QRectF shown = body->mapRectToScene(body->boundingRect());
    QQuickItem *best = nullptr;
    for (QQuickItem *text : findQuickItems(body, "tableCellText")) {
        QQuickItem *delegate = text->parentItem() ? text->parentItem()->parentItem() : nullptr;
        // A delegate may exist while scrolled out of the table, where a click at its position
        // would hit something else. The centre of the text must therefore lie inside the body.
        if (!delegate || delegate->property("row").toInt() != row || !text->isVisible()
            || !shown.contains(text->mapToScene({text->width() / 2, text->height() / 2})))
            continue;
        if (!best || text->mapToScene({0, 0}).x() < best->mapToScene({0, 0}).x())
            best = text;
    }
    return best;
}

// Scrolls the table to the row when it shows it not: rows added on top push
// the older ones down.
QQuickItem *CaseManagerPageDriver::revealedCell(const QString &table, int row) const
{
    if (QQuickItem *found = cell(table, row))
        return found;
    QQuickItem *body = findQuickItem(item(table), QStringLiteral("tableBody"));
    const int rows = body ? body->property("rows").toInt() : 0;
    // Also stops the -1 of an unknown id, which click() then turns into false through the null
    // cell.
    if (row < 0 || row >= rows)
        return nullptr;
    const qreal contentHeight = body->property("contentHeight").toReal();
    // Puts the row near the middle and keeps the position within the content. With 100 rows, a
    // content height of 3000 and a body of 300, row 50 gives 1500 - 150 = 1350, row 0 gives -150
    // and so 0, and row 99 gives 2820, held to 2700.
    const qreal top = qBound(qreal(0), row * contentHeight / rows - body->height() / 2,
                             qMax(qreal(0), contentHeight - body->height()));
    body->setProperty("contentY", top);
    QQuickItem *found = nullptr;
    // The table makes the delegates for the new position later, so the cell is looked for until it
    // appears.
    return QTest::qWaitFor([&] { return (found = cell(table, row)); }, 5000) ? found : nullptr;
}

QStringList CaseManagerPageDriver::rowTexts(const QString &table, int row) const
{
    QList<QQuickItem *> shown;
    // Does not scroll: a row without delegates gives an empty list.
    for (QQuickItem *text : findQuickItems(item(table), "tableCellText")) {
        QQuickItem *delegate = text->parentItem() ? text->parentItem()->parentItem() : nullptr;
        if (delegate && delegate->property("row").toInt() == row && text->isVisible())
            shown << text;
    }
    // Sorts by position in the scene, so the result does not depend on the order the search
    // returns.
    std::sort(shown.begin(), shown.end(), [](QQuickItem *left, QQuickItem *right) {
        return left->mapToScene({0, 0}).x() < right->mapToScene({0, 0}).x();
    });
    QStringList texts;
    for (QQuickItem *text : std::as_const(shown))
        texts << text->property("text").toString();
    return texts;
}

bool CaseManagerPageDriver::clickRow(const QString &table, int row, Qt::MouseButton button) const
{
    return click(revealedCell(table, row), button);
}

bool CaseManagerPageDriver::doubleClickRow(const QString &table, int row) const
{
    QQuickItem *target = revealedCell(table, row);
    if (!target)
        return false;
    const QPoint centre =
        target->mapToScene({target->width() / 2, target->height() / 2}).toPoint();
    QTest::mouseDClick(window(), Qt::LeftButton, Qt::NoModifier, centre);
    return true;
}

bool CaseManagerPageDriver::click(QQuickItem *target, Qt::MouseButton button) const
{
    if (!target || !target->isVisible())
        return false;
    const QPoint centre =
        target->mapToScene({target->width() / 2, target->height() / 2}).toPoint();
    // Moves the pointer first, so that hover handling has run before the press.
    QTest::mouseMove(window(), centre);
    QTest::mouseClick(window(), button, Qt::NoModifier, centre);
    return true;
}

bool CaseManagerPageDriver::clickWhenShown(const QString &name) const
{
    const auto shown = [&] { return item(name) && item(name)->isVisible(); };
    return QTest::qWaitFor(shown) && click(item(name));
}

int CaseManagerPageDriver::detailsPage() const
{
    // The tests see 0 with nothing selected, 2 for an acquisition and 3 for evidence.
    return item("detail")->property("currentIndex").toInt();
}

bool CaseManagerPageDriver::select(const QString &caseId, const QString &uid) const
{
    QuillonController *controller = m_harness.controller();
    const auto selectedCase = [&] {
        return controller->selectedCase() && controller->selectedCase()->internalId() == caseId;
    };
    if (!clickRow("caseModelTable", caseRow(caseId)) || !QTest::qWaitFor(selectedCase))
        return false;
    if (uid.isEmpty())
        return true;
    const auto selectedAcquisition = [&] {
        return controller->selectedAcquisition() && controller->selectedAcquisition()->uid() == uid;
    };
    // The acquisition's row exists only once the case's list has loaded, so both its number and
    // its cell are asked for anew on each try.
    return QTest::qWaitFor([&] { return revealedCell("acquisitionTable", acquisitionRow(uid)); })
           && clickRow("acquisitionTable", acquisitionRow(uid))
           && QTest::qWaitFor(selectedAcquisition);
}

void CaseManagerPageDriver::type(const QString &text) const
{
    for (const QChar character : text) {
        if (character == QLatin1Char('\n'))
            QTest::keyClick(window(), Qt::Key_Return);
        else
            QTest::keyClick(window(), character.toLatin1());
    }
}

bool CaseManagerPageDriver::grab(const QString &name) const
{
    return saveDrawnWindowGrab(window(), QStringLiteral(TEST_ARTIFACTS), name);
}
