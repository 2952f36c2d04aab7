#pragma once

#include "process/startup/startuprecord.h"

#include "enginebridge/dnsmode.h"

#include <QSharedPointer>

#include <memory>

class Configuration;
class Proxy;
class QGuiApplication;
class QQmlApplicationEngine;
class SessionInfo;
class Storage;
class Telemetry;
class TerminationSignals;

// What the start-up hands to the session that follows it: the session,
// storage and configuration it built, the route's proxy record and whether
// the route leaves through it, the secure-DNS mode, the QML engine that shows
// the start-up window (null when none was shown) and the start-up record,
// which the session logs once it knows whether its request interceptor is
// configured, and the process's one watcher of SIGTERM and SIGINT (delivery
// held; a signal that came meanwhile waits in it). The start-up keeps owning the telemetry, proxy and application.
struct BrowserHandOver
{
    QSharedPointer<SessionInfo> session;
    QSharedPointer<Storage> storage;
    QSharedPointer<Configuration> configuration;
    Telemetry *telemetry = nullptr;
    Proxy *proxy = nullptr;
    bool proxiedRoute = false;
    QGuiApplication *application = nullptr;
    DnsMode dnsMode;
    std::unique_ptr<QQmlApplicationEngine> engine;
    StartupRecord record;
    std::unique_ptr<TerminationSignals> termination;
};
