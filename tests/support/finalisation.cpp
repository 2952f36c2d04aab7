/*
 * Gives a test one session and two ways to finalise its evidence. open comes first: it sets the
 * controller, the scripted wrapper and the recorder that the other methods use without checking.
 * Then finalize makes the recorder's complete call, while run builds a run object from a context
 * the test may change. The results can be read twice, from the custody table in the database and
 * from the controller's event list.
 */
#include "finalisation.h"

#include "custodyrows.h"
#include "sqlite3program.h"
#include "testfiles.h"

#include "evidence/recorder/acquisitionevidence.h"
#include "evidence/recorder/finalizationrun.h"
#include "capture/preparation/evidencebaseline.h"

#include "controller/quillon.h"
#include "custody/eventlist/eventmodel.h"

#include "database/event.h"
#include "session/sessioninfo.h"
#include "session/storage.h"


// The fixture takes its variables at construction, so they are put together by a lambda called on
// the spot. The timestamp switch is inserted last and replaces a value the caller gave under the
// same name.
Finalisation::Finalisation(QuillonFixture::Kind kind, const QMap<QString, QString> &environment)
    : m_fixture(kind, [&environment] {
          QMap<QString, QString> variables = environment;
          variables.insert(QStringLiteral("NORVA_DO_REALTIME_EVIDENCE_TIMESTAMP"),
                           QStringLiteral("0"));
          return variables;
      }())
{
}

// Defined here, where AcquisitionEvidence is a complete type, as its unique_ptr needs. Members go
// in reverse order: the recorder before the scripted controller it works through, and that before
// the fixture.
Finalisation::~Finalisation() = default;

bool Finalisation::open(Enums::EvidenceType type)
{
    if (!m_fixture.isValid())
        return false;
    m_controller = m_fixture.open();
    // The script is shared: the dialogs go to the controller, while messages() reads the same
    // script from here.
    m_controller->setReviewDialogs(std::make_unique<ScriptedReviewDialogs>(m_dialogs));
    m_scripted = std::make_unique<ScriptedEvidenceController>(m_controller);
    m_evidence = std::make_unique<AcquisitionEvidence>(m_scripted.get());
    QObject::connect(m_controller, &Quillon::busyTextChanged, m_controller,
                     [this] { m_busyTexts << m_controller->busyText(); });
    return beginEvidence(QString::fromLatin1(EvidenceId), type);
}

bool Finalisation::beginEvidence(const QString &id, Enums::EvidenceType type)
{
    m_fixture.session()->setEvidenceId(id);
    m_fixture.session()->setEvidenceType(type);
    const QString folder = storage().EvidenceDirectory();
    // Filler, not a decodable picture. The first file that cannot be written ends the chain and
    // makes the result false.
    return putFile(folder + QStringLiteral("/capture.png"), QByteArray(4096, 'p'))
           && putFile(folder + QStringLiteral("/capture.png-summary.json"), "{}\n")
           && putFile(folder + QStringLiteral("/sub/notes.txt"), "notes\n");
}

bool Finalisation::finalize(Enums::EvidenceType type, const QStringList &texts)
{
    // texts must hold at least six entries, since at() does not accept an index past the end; the
    // default is six null strings.
    return m_evidence->FinalizeEvidence(texts.at(0), texts.at(1), texts.at(2), texts.at(3),
                                        texts.at(4), texts.at(5), type);
}

std::unique_ptr<FinalizationRun>
Finalisation::run(bool &ok, QString &errorText, QString &userMessage,
                  const std::function<void(FinalizationContext &)> &adjust)
{
    const QString none;
    FinalizationContext context{ok,   errorText, userMessage, m_evidence.get(),
                                Enums::EvidenceType::Screenshot,
                                none, true,      false,       {},
                                0,    false,     nullptr,     m_fixture.session()->evidenceId(),
                                none, std::nullopt};
    // Called before the run is built, so that the run starts from the changed context.
    if (adjust)
        adjust(context);
    return std::make_unique<FinalizationRun>(context);
}

QStringList Finalisation::custodyRows() const
{
    // In SQL, joining text with NULL gives NULL, so without ifnull a row that has no URL would
    // lose its type and description too.
    return runSqlite3(m_fixture.databasePath(),
                      QStringLiteral("SELECT Event_Type || '|' || Event_Description || '|' "
                                     "|| ifnull(URL, '') FROM ChainOfCustody ORDER BY ID"));
}

QStringList Finalisation::custodyDescriptions() const
{
    return descriptionsOf(custodyRows());
}

QStringList Finalisation::listedDescriptions() const
{
    // The leading :: picks the free function; the plain name would find this method, which takes
    // no argument.
    return ::listedDescriptions(*m_controller->eventModel());
}

Storage &Finalisation::storage() const
{
    return *m_fixture.storage();
}

QuillonFixture &Finalisation::fixture()
{
    return m_fixture;
}

Quillon *Finalisation::controller() const
{
    return m_controller;
}

ScriptedEvidenceController &Finalisation::scripted() const
{
    return *m_scripted;
}

AcquisitionEvidence &Finalisation::evidence() const
{
    return *m_evidence;
}

QStringList Finalisation::busyTexts() const
{
    return m_busyTexts;
}

QStringList Finalisation::messages() const
{
    return m_dialogs->messages();
}

QString finalizationStopText(const QString &label)
{
    return QStringLiteral("Evidence finalization stopped because the %1 event could not be "
                          "persisted. Existing evidence artifacts were preserved.")
        .arg(label);
}

QStringList descriptionsOf(const QStringList &rows)
{
    QStringList descriptions;
    // "Type|Text|url" gives "Text". A description that itself holds a bar is cut at it.
    for (const QString &row : rows)
        descriptions << row.section(QLatin1Char('|'), 1, 1);
    return descriptions;
}

QStringList addedRows(const QStringList &before, const QStringList &after)
{
    // Goes by count alone, which relies on rows being appended: with 3 rows before and 5 after,
    // the last 2 are returned.
    return after.mid(before.size());
}

QSharedPointer<const EvidenceBaseline> preparedBaseline(const QString &evidenceId,
                                                        const QList<BaselineSide> &sides)
{
    // Filled through a non-const pointer and returned as pointer to const, so the receiver reads
    // it but does not alter it.
    auto baseline = QSharedPointer<EvidenceBaseline>::create();
    baseline->evidenceId = evidenceId;
    baseline->sides = sides;
    baseline->imageCaptured = true;
    return baseline;
}
