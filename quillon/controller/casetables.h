#pragma once

#include <QList>
#include <QSharedPointer>

class Acquisition;
class Case;
class Evidence;
class QObject;
class TableModel;
class TableViewModel;

// The three tables the window lists: the cases of the data folder, the
// acquisitions of the chosen case and the evidence of the chosen acquisition,
// with the count of the loads that fill the first. The case table exists from
// the first load on; the other two from the start. Main thread only.
class CaseTables
{
public:
    CaseTables();

    // Null until makeCases.
    TableViewModel *cases() const { return m_cases.data(); }
    TableViewModel *acquisitions() const { return m_acquisitions.data(); }
    TableViewModel *evidence() const { return m_evidence.data(); }
    void makeCases(QSharedPointer<TableModel> rows);

    // Every table emptied; the load's number, superseded by the next load's.
    quint64 beginLoad();
    bool isLatestLoad(quint64 load) const { return load == m_loads; }

    // The object of a real row; null for a filler row, no row or no table.
    Case *caseAt(int row) const;
    Acquisition *acquisitionAt(int row) const;
    Evidence *evidenceAt(int row) const;
    // The listed objects; none before the first load.
    const QList<QObject *> &caseRows() const;
    // -1 when the acquisition is not listed.
    int acquisitionRowOf(Acquisition *acquisition) const;
    int caseCount() const;
    int acquisitionCount() const;
    int evidenceCount() const;

    // The acquisitions and evidence emptied, as when no case is chosen.
    void emptyBelowCase();
    // Its row drawn again, when the case table lists it.
    void refreshCase(Case *item);
    // Every row of every table drawn again.
    void refreshAll();

private:
    QSharedPointer<TableViewModel> m_cases;
    QSharedPointer<TableViewModel> m_acquisitions;
    QSharedPointer<TableViewModel> m_evidence;
    quint64 m_loads = 0;
};
