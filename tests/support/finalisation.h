#pragma once

#include "quillonfixture.h"
#include "scriptedevidencecontroller.h"
#include "scriptedreviewdialogs.h"

#include "evidence/recorder/finalizationcontext.h"

#include "foundation/enums.h"

#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class AcquisitionEvidence;
class FinalizationRun;
class Quillon;
class Storage;
struct BaselineSide;
class EvidenceBaseline;

// One session of the given kind with its evidence recorder, ready to finalise
// one evidence after another: the recorder works through a
// ScriptedEvidenceController over the session's controller, whose messages
// to the investigator are kept instead of shown. Real-time timestamping is
// off. Main thread.
class Finalisation
{
public:
    static constexpr char EvidenceId[] = "E-20261217-091500000UTC";

    // environment: further hand-off variables of the session.
    explicit Finalisation(QuillonFixture::Kind kind,
                          const QMap<QString, QString> &environment = {});
    ~Finalisation();

    // Opens the session on EvidenceId with a few capture files.
    bool open(Enums::EvidenceType type = Enums::EvidenceType::Screenshot);
    // Makes id the session's current evidence, with a few capture files.
    bool beginEvidence(const QString &id,
                       Enums::EvidenceType type = Enums::EvidenceType::Screenshot);

    bool finalize(Enums::EvidenceType type = Enums::EvidenceType::Screenshot,
                  const QStringList &texts = QStringList(6));

    // A run of the stages of the current evidence on this thread, where the
    // hand-offs run at once; adjust (may be empty) changes its context first.
    std::unique_ptr<FinalizationRun>
    run(bool &ok, QString &errorText, QString &userMessage,
        const std::function<void(FinalizationContext &)> &adjust = {});

    // "type|description|url" of every chain-of-custody row, oldest first.
    QStringList custodyRows() const;
    QStringList custodyDescriptions() const;
    // The descriptions of the controller's event list, top row first.
    QStringList listedDescriptions() const;

    Storage &storage() const;
    QuillonFixture &fixture();
    Quillon *controller() const;
    ScriptedEvidenceController &scripted() const;
    AcquisitionEvidence &evidence() const;
    QStringList busyTexts() const;
    // What the controller showed the investigator, oldest first.
    QStringList messages() const;

private:
    QuillonFixture m_fixture;
    Quillon *m_controller = nullptr;
    std::unique_ptr<ScriptedEvidenceController> m_scripted;
    std::unique_ptr<AcquisitionEvidence> m_evidence;
    std::shared_ptr<ScriptedReviewDialogs::Script> m_dialogs =
        std::make_shared<ScriptedReviewDialogs::Script>();
    QStringList m_busyTexts;
};

// The stop of a finalisation whose step of label failed.
QString finalizationStopText(const QString &label);
// The descriptions of "type|description|..." rows.
QStringList descriptionsOf(const QStringList &rows);
// The rows a finalisation added after the given ones.
QStringList addedRows(const QStringList &before, const QStringList &after);
QSharedPointer<const EvidenceBaseline> preparedBaseline(const QString &evidenceId,
                                                        const QList<BaselineSide> &sides);
