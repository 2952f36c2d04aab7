#pragma once

#include <QString>
#include <QStringList>

class CaseManagerHarness;
class QObject;
class QQuickItem;
class QQuickWindow;
class TableViewModel;

// The case manager page in the harness's main window, used as a person uses
// it: clicks on table rows and buttons, right clicks for the menus, the
// popups the commands open, and a grab of each state for a person to look at.
class CaseManagerPageDriver
{
public:
    explicit CaseManagerPageDriver(CaseManagerHarness &harness);

    QQuickWindow *window() const;
    // An item of the window by object name (menus and popups included while open).
    QQuickItem *item(const QString &name) const;
    // An object of the window by object name, shown or not (a closed menu's entries).
    QObject *object(const QString &name) const;
    // The open popup of that name; null when none is.
    QObject *popup(const QString &name) const;
    // The popup's visible button showing the text; null when none.
    static QQuickItem *popupButton(QObject *popup, const QString &text);

    // The row of the case or acquisition with that id in its table; -1 when none.
    int caseRow(const QString &caseId) const;
    int acquisitionRow(const QString &uid) const;
    // The texts the table shows in that row's cells, left to right.
    QStringList rowTexts(const QString &table, int row) const;
    bool clickRow(const QString &table, int row, Qt::MouseButton button = Qt::LeftButton) const;
    bool doubleClickRow(const QString &table, int row) const;
    bool click(QQuickItem *target, Qt::MouseButton button = Qt::LeftButton) const;
    // Waits until the item of that name shows (an entry of an opening menu),
    // then clicks it once; false when it did not show.
    bool clickWhenShown(const QString &name) const;
    int detailsPage() const;
    // Selects the case, then the acquisition when given, by clicks; false when
    // a row was missing or the controller did not take it.
    bool select(const QString &caseId, const QString &uid = QString()) const;
    // Keys for each character of the text, Return for a line break, to the
    // item holding the focus.
    void type(const QString &text) const;
    bool grab(const QString &name) const;

private:
    QQuickItem *cell(const QString &table, int row) const;
    QQuickItem *revealedCell(const QString &table, int row) const;
    static int rowOf(TableViewModel *model, const QString &id);

    CaseManagerHarness &m_harness;
};
