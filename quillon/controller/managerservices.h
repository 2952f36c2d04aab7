#pragma once

#include <QSharedPointer>

class Configuration;
class DeviceManager;
class OsintEdit;
class QQmlApplicationEngine;
class SessionInfo;
class Storage;
class Telemetry;
class YtDlpUpdater;

// The shared services the case manager's controller and its owners work with.
// The controller is given the engine, the session, the configuration and the
// telemetry, and builds the rest once, at its start; the storage is made anew
// at each load of the data folder. Work that must not see the selection move
// takes a copy with its session and storage frozen. Nothing here is owned but
// through the shared pointers.
struct ManagerServices
{
    QQmlApplicationEngine *engine = nullptr;
    QSharedPointer<SessionInfo> session;
    Configuration *configuration = nullptr;
    Telemetry *telemetry = nullptr;
    QSharedPointer<Storage> storage;
    DeviceManager *deviceManager = nullptr;
    YtDlpUpdater *ytDlpUpdater = nullptr;
    OsintEdit *osintEdit = nullptr;
};
