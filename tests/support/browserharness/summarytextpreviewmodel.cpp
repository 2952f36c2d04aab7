/*
 * Reports each acquisition root to BrowserHarness, directory first and network summary path
 * second, and opens neither; the constructor records nothing, so an entry means that a root was
 * set.
 */
#include "review/models/summarytextpreviewmodel.h"

#include "browserharness.h"

SummaryTextPreviewModel::SummaryTextPreviewModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

SummaryTextPreviewModel::~SummaryTextPreviewModel() = default;

void SummaryTextPreviewModel::setAcquisitionRoot(const QString &acquisitionDirectory,
                                                 const QString &networkSummaryPath)
{
    BrowserHarness::instance().record(QStringLiteral("SummaryTextPreviewModel::setAcquisitionRoot"),
                                      {acquisitionDirectory, networkSummaryPath});
}
