/*
 * Records its construction in BrowserHarness, without arguments; its destruction leaves no entry.
 */
#include "review/acquisitioninfo/webarchivemodel.h"

#include "browserharness.h"

WebArchiveModel::WebArchiveModel(QObject *parent)
    : QAbstractListModel(parent)
{
    BrowserHarness::instance().record(QStringLiteral("WebArchiveModel"));
}

WebArchiveModel::~WebArchiveModel() = default;
