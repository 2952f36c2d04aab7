#include "rrtablemodel.h"

#include <QDebug>

RRTableModel::RRTableModel(QList<QObject *> &, AcquisitionDatabase *, QObject *parent)
    : QAbstractTableModel(parent)
{
    qWarning().noquote()
        << "The review's table of captured requests and responses is not available in this build";
}

RRTableModel::~RRTableModel() = default;
