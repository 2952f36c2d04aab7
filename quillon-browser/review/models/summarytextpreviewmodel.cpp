#include "summarytextpreviewmodel.h"

#include <QDebug>

SummaryTextPreviewModel::SummaryTextPreviewModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

SummaryTextPreviewModel::~SummaryTextPreviewModel() = default;

void SummaryTextPreviewModel::setAcquisitionRoot(const QString &, const QString &)
{
    qWarning().noquote() << "The preview of the summaries is not available in this build";
}
