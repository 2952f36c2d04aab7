#include "webarchivemodel.h"

#include <QDebug>

WebArchiveModel::WebArchiveModel(QObject *parent)
    : QAbstractListModel(parent)
{
    qWarning().noquote() << "Web archive search is not available in this build";
}

WebArchiveModel::~WebArchiveModel() = default;
