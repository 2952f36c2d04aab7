#include "controller/casetables.h"

#include "cases/tables/acquisitiontablemodel.h"
#include "cases/tables/evidencetablemodel.h"
#include "cases/tables/tablemodel.h"
#include "cases/tables/tableviewmodel.h"

#include "database/case.h"
#include "database/evidence.h"
#include "session/acquisition.h"

namespace {

QObject *rowObject(const TableViewModel *model, int row)
{
    if (!model)
        return nullptr;
    const QList<QObject *> &rows = model->tableModel()->rows;
    return row >= 0 && row < rows.size() ? rows.at(row) : nullptr;
}

} // namespace

CaseTables::CaseTables()
    : m_acquisitions(new TableViewModel(QSharedPointer<AcquisitionTableModel>::create())),
      m_evidence(new TableViewModel(QSharedPointer<EvidenceTableModel>::create()))
{
}

void CaseTables::makeCases(QSharedPointer<TableModel> rows)
{
    m_cases.reset(new TableViewModel(std::move(rows)));
}

quint64 CaseTables::beginLoad()
{
    if (m_cases)
        m_cases->clear();
    m_acquisitions->clear();
    m_evidence->clear();
    return ++m_loads;
}

Case *CaseTables::caseAt(int row) const
{
    return qobject_cast<Case *>(rowObject(m_cases.data(), row));
}

Acquisition *CaseTables::acquisitionAt(int row) const
{
    return qobject_cast<Acquisition *>(rowObject(m_acquisitions.data(), row));
}

Evidence *CaseTables::evidenceAt(int row) const
{
    return qobject_cast<Evidence *>(rowObject(m_evidence.data(), row));
}

const QList<QObject *> &CaseTables::caseRows() const
{
    static const QList<QObject *> none;
    return m_cases ? m_cases->tableModel()->rows : none;
}

int CaseTables::acquisitionRowOf(Acquisition *acquisition) const
{
    return int(m_acquisitions->tableModel()->rows.indexOf(acquisition));
}

int CaseTables::caseCount() const
{
    return m_cases ? m_cases->rowCountReal() : 0;
}

int CaseTables::acquisitionCount() const
{
    return m_acquisitions->rowCountReal();
}

int CaseTables::evidenceCount() const
{
    return m_evidence->rowCountReal();
}

void CaseTables::emptyBelowCase()
{
    m_acquisitions->setItems({});
    m_evidence->setItems({});
}

void CaseTables::refreshCase(Case *item)
{
    if (m_cases)
        m_cases->refreshItem(item);
}

void CaseTables::refreshAll()
{
    for (const QSharedPointer<TableViewModel> &model : {m_cases, m_acquisitions, m_evidence})
        if (model)
            model->refresh();
}
