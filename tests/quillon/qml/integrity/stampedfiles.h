#pragma once

#include "cases/casefiles/casefilesmodel.h"
#include "casefilesfixture.h"
#include "localhttpserver.h"

#include <QObject>
#include <QString>
#include <QTemporaryDir>

// Files attached to a case of its own by the real case files model, their
// receipts answered by a blockchain service of its own on 127.0.0.1 whose
// transactions name pages of the explorer prefix given.
class StampedFiles : public QObject
{
    Q_OBJECT
    Q_PROPERTY(CaseFilesModel *model READ model CONSTANT)

public:
    // How the service answers the next attachment.
    enum class Receipt {
        TwoChains,       // "ID-1" and "ID-2", each on a page of the explorer
        UnsafeAddresses, // explorer addresses that must never be loaded
        OtherHash,       // a receipt about another hash, which the submission refuses
    };

    StampedFiles(const QString &explorerPrefix, QObject *parent = nullptr);

    CaseFilesModel *model() { return &m_model; }
    // Attaches a new file of that name, answered so; false when it failed.
    bool attach(const QString &name, Receipt receipt);

private:
    void answer();

    CaseFilesFixture m_case;
    QTemporaryDir m_sources;
    LocalHttpServer m_service;
    CaseFilesModel m_model;
    QString m_explorerPrefix;
    Receipt m_receipt = Receipt::TwoChains;
};
