#pragma once

#include "cases/tables/tablemodel.h"

// The acquisitions of the selected case, one Acquisition a row.
class AcquisitionTableModel : public TableModel
{
public:
    AcquisitionTableModel();

    QString cellText(const int &column, QObject *row) const override;
};
