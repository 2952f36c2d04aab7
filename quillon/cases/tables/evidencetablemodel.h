#pragma once

#include "cases/tables/tablemodel.h"

// The evidence of the selected acquisition, one Evidence a row.
class EvidenceTableModel : public TableModel
{
public:
    EvidenceTableModel();

    QString cellText(const int &column, QObject *row) const override;
};
