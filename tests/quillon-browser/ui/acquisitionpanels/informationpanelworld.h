#pragma once

#include "acquisitionscene.h"
#include "quicktestsetup.h"

#include "custody/eventlist/eventmodel.h"

#include <QObject>
#include <QTemporaryDir>

#include <map>

class Event;

// The acquisition controller as the information panel reads it, published as `quillon`: the
// busy and capture flags the cases set.
class PanelController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isBusy MEMBER m_isBusy NOTIFY isBusyChanged)
    Q_PROPERTY(bool isScreenshot MEMBER m_isScreenshot NOTIFY isScreenshotChanged)

signals:
    void isBusyChanged();
    void isScreenshotChanged();

private:
    bool m_isBusy = false;
    bool m_isScreenshot = false;
};

// The information panel's real world, published as `world`: acquisitions on disk with their
// real databases, real acquisition information models over them, and the chain-of-custody
// events of the real event model (published as `eventModel`).
class InformationPanelWorld : public QObject
{
    Q_OBJECT

public:
    explicit InformationPanelWorld(EventModel *events);

    // A new acquisition folder with an empty database, and a new model over it owned by the
    // caller.
    Q_INVOKABLE QObject *acquisition(const QString &name);
    // An evidence record of that type and a file of that many bytes in its own folder.
    Q_INVOKABLE bool addEvidence(const QString &name, const QString &evidenceId,
                                 const QString &type, int bytes);
    // The acquisition folder is gone, as after a failing disk.
    Q_INVOKABLE bool removeAcquisition(const QString &name);
    // The acquisition folder made again, with an empty database.
    Q_INVOKABLE bool restoreAcquisition(const QString &name);
    // A chain-of-custody event becomes the newest row of the event model.
    Q_INVOKABLE void addEvent(const QString &description);
    // The newest event row goes; false when there is none.
    Q_INVOKABLE bool removeNewestEvent();

private:
    AcquisitionScene *scene(const QString &name);
    // A new scene under the name, with an empty database; null when it could not be made.
    AcquisitionScene *makeScene(const QString &name);

    QTemporaryDir m_root;
    EventModel *m_events;
    std::map<QString, AcquisitionScene> m_scenes;
};

class InformationPanelSetUp : public QuickTestSetUp
{
public:
    void engineAvailable(QQmlEngine *engine) override;

private:
    PanelController m_controller;
    EventModel m_events;
    InformationPanelWorld m_world{&m_events};
};
