#pragma once

#include "cases/tables/tablemodel.h"

#include <QList>
#include <QSharedPointer>
#include <QStringList>

#include <functional>

class Acquisition;
class Case;
class SessionInfo;
class Storage;

// The cases of the data folder, one Case a row, and their loading: all cases
// at once with an acquisition count from the folders, a case's acquisitions
// and an acquisition's evidence only when first needed. Dynamic properties on
// the objects remember what is still to be loaded.
class CaseTableModel : public TableModel
{
public:
    // A percentage from 1 to 100, after each case.
    using Progress = std::function<void(int)>;

    CaseTableModel();

    QString cellText(const int &column, QObject *row) const override;

    // Every case of the user folder with its acquisitions pending; meant for
    // a worker thread, so the storage must be frozen before the worker starts
    // (a live one is refused, nothing read). A folder named by a case id found
    // below it that cannot be opened (no case database, or not directly in the
    // user folder) goes to unopened, a line each with why. The cases have no
    // parent and end on the parent's thread (the caller's when there is none).
    static QList<QObject *> LoadCases(QObject *parent, QSharedPointer<Storage> storage,
                                      const Progress &progress, QStringList *unopened = nullptr);
};

// The three loads below read through storages frozen from the storage's ids
// with the case and acquisition of what they load: neither the storage's
// session nor the session given is changed.
//
// The case's acquisitions without their evidence, once; false, the case still
// pending, when an argument is missing or its case database file is gone.
bool loadPendingAcquisitions(Case *item, QSharedPointer<Storage> storage,
                             QSharedPointer<SessionInfo> session);
// The acquisition's evidence in the manager's form, once; false, still
// pending and logged, when it cannot be read.
bool loadPendingEvidence(Acquisition *acquisition, QSharedPointer<Storage> storage,
                         QSharedPointer<SessionInfo> session);
// Every acquisition of the case with its evidence; stops at the first failure.
bool loadPendingCaseEvidence(Case *item, QSharedPointer<Storage> storage,
                             QSharedPointer<SessionInfo> session);
