#include "informationpanelworld.h"

#include "review/acquisitioninfo/acquisitioninformationmodel.h"

#include "database/event.h"
#include "foundation/enums.h"

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>

InformationPanelWorld::InformationPanelWorld(EventModel *events)
    : m_events(events)
{
}

AcquisitionScene *InformationPanelWorld::scene(const QString &name)
{
    const auto found = m_scenes.find(name);
    return found == m_scenes.end() ? nullptr : &found->second;
}

AcquisitionScene *InformationPanelWorld::makeScene(const QString &name)
{
    m_scenes.erase(name);
    AcquisitionScene &made = m_scenes.emplace(name, AcquisitionScene(m_root.filePath(name)))
                                 .first->second;
    return made.createDatabase({}) ? &made : nullptr;
}

QObject *InformationPanelWorld::acquisition(const QString &name)
{
    const AcquisitionScene *made = makeScene(name);
    if (!made)
        return nullptr;
    auto *model = new AcquisitionInformationModel(SceneAcquisitionId, made->folder(),
                                                  made->evidenceRoot(), made->database());
    QQmlEngine::setObjectOwnership(model, QQmlEngine::JavaScriptOwnership);
    return model;
}

bool InformationPanelWorld::addEvidence(const QString &name, const QString &evidenceId,
                                        const QString &type, int bytes)
{
    AcquisitionScene *found = scene(name);
    return found && found->addRecords({{evidenceId, type, QString()}})
           && found->file(QStringLiteral("Evidences/%1/%1.bin").arg(evidenceId), bytes);
}

bool InformationPanelWorld::removeAcquisition(const QString &name)
{
    AcquisitionScene *found = scene(name);
    return found && QDir(found->folder()).removeRecursively();
}

bool InformationPanelWorld::restoreAcquisition(const QString &name)
{
    return makeScene(name) != nullptr;
}

void InformationPanelWorld::addEvent(const QString &description)
{
    m_events->prependEvent(new Event(Enums::EventType::User, description,
                                     Enums::EvidenceType::Unknown, m_events));
}

bool InformationPanelWorld::removeNewestEvent()
{
    Event *newest = m_events->eventAt(0);
    if (!newest || !m_events->removeEvent(newest))
        return false;
    newest->deleteLater();
    return true;
}

void InformationPanelSetUp::engineAvailable(QQmlEngine *engine)
{
    QQmlContext *context = engine->rootContext();
    context->setContextProperty(QStringLiteral("quillon"), &m_controller);
    context->setContextProperty(QStringLiteral("eventModel"), &m_events);
    context->setContextProperty(QStringLiteral("world"), &m_world);
}

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<InformationPanelSetUp>();
}
