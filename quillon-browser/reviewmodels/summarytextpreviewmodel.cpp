/*
 * A list that is always empty; its warning comes with each setAcquisitionRoot call, not with
 * construction.
 */
#include "summarytextpreviewmodel.h"

#include <QDebug>

SummaryTextPreviewModel::SummaryTextPreviewModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

SummaryTextPreviewModel::~SummaryTextPreviewModel() = default;

int SummaryTextPreviewModel::rowCount(const QModelIndex &) const
{
    return 0;
}

QVariant SummaryTextPreviewModel::data(const QModelIndex &, int) const
{
    return {};
}

// Both paths are ignored, so views attached earlier need no reset.
void SummaryTextPreviewModel::setAcquisitionRoot(const QString &, const QString &)
{
    qWarning().noquote() << "The preview of the summaries is not available in this build";
}
