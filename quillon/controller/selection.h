#pragma once

#include "database/case.h"
#include "database/evidence.h"
#include "session/acquisition.h"

#include <QObject>
#include <QPointer>
#include <QString>

// What the investigator chose in the three tables: the rows the window shows
// selected and the case, acquisition and evidence they hold, with the
// evidence's comment. An acquisition is one of the selected case, evidence
// one of the selected acquisition: choosing a case lets go of the other two,
// choosing an acquisition of the evidence. A choice is announced once the
// tables below it are filled (announceCase and its siblings), so that the
// window reads them complete. Main thread only; the session's ids stay the
// controller's to set.
class Selection : public QObject
{
    Q_OBJECT

public:
    explicit Selection(QObject *parent = nullptr);

    int caseRow() const { return m_caseRow; }
    int acquisitionRow() const { return m_acquisitionRow; }
    Case *caseItem() const { return m_case; }
    Acquisition *acquisition() const { return m_acquisition; }
    Evidence *evidence() const { return m_evidence; }
    QString evidenceComment() const { return m_evidenceComment; }
    QString evidenceCommentError() const { return m_evidenceCommentError; }

    // Signal only on a change.
    void setCaseRow(int row);
    void setAcquisitionRow(int row);

    // Nothing chosen and no case row; every part is announced, as the rows the
    // window showed are gone. The acquisition row stays the window's.
    void clear();
    // The case chosen, none of its acquisitions (row -1) and no evidence.
    void chooseCase(Case *item);
    // The acquisition chosen, no evidence.
    void chooseAcquisition(Acquisition *acquisition);
    void chooseEvidence(Evidence *evidence, const QString &comment, const QString &error);
    // No evidence, no comment; announced at once.
    void dropEvidence();
    // An acquisition that goes away is no longer chosen; announced when it was.
    void forget(const Acquisition *acquisition);

    void announceCase() { emit caseChanged(); }
    void announceAcquisition() { emit acquisitionChanged(); }
    void announceEvidence() { emit evidenceChanged(); }

signals:
    void caseRowChanged();
    void acquisitionRowChanged();
    void caseChanged();
    void acquisitionChanged();
    void evidenceChanged();
    void evidenceCommentChanged();

private:
    // Signals when either text changes.
    void setEvidenceComment(const QString &comment, const QString &error);

    int m_caseRow = -1;
    int m_acquisitionRow = -1;
    QPointer<Case> m_case;
    QPointer<Acquisition> m_acquisition;
    QPointer<Evidence> m_evidence;
    QString m_evidenceComment;
    QString m_evidenceCommentError;
};
