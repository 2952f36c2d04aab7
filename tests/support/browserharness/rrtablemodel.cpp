#include "interception/rrtablemodel.h"

#include "browserharness.h"

// Argument: the number of records the database loaded.
RRTableModel::RRTableModel(QList<QObject *> &records, AcquisitionDatabase *, QObject *parent)
    : QAbstractTableModel(parent)
{
    BrowserHarness::instance().record(QStringLiteral("RRTableModel"),
                                      {QString::number(records.size())});
}

RRTableModel::~RRTableModel() = default;
