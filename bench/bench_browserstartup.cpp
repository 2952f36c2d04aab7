// Launches sablonet-browser as the case manager does, with the start-up
// document, the IP service and the start-up server of its own on 127.0.0.1,
// and prints the median time from launch to the readiness message beside the
// median run of a program that only starts the web engine and exits. Target:
// the start-up adds under 1 s beyond the endpoint check's own round trips
// (local here, a few milliseconds).
// Usage: bench_browserstartup [rounds]

#include "signalwait.h"
#include "startupservices.h"
#include "testfiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QProcessEnvironment handOff(const QTemporaryDir &home, const StartupServices &services)
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(".config"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    environment.insert(QStringLiteral("NORVA_DOMAIN_NAME"), QStringLiteral("startup.example"));
    environment.insert(QStringLiteral("SABLONET_ACQUISITION_STARTUP_SERVER"), services.channel());
    return environment;
}

// Milliseconds until the program ended, or -1.
qint64 runToEnd(QProcess &process, const QString &program)
{
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    process.start(program, {});
    if (!SignalWait::until(&process, &QProcess::finished,
                           [&process] { return process.state() == QProcess::NotRunning; },
                           120000))
        return -1;
    return QDateTime::currentMSecsSinceEpoch() - start;
}

// Milliseconds from launch to the readiness message, or -1.
qint64 launchToReady()
{
    QTemporaryDir home;
    StartupServices services;
    if (!home.isValid() || !services.isReady()
        || !QDir().mkpath(home.filePath("startup.example/config")))
        return -1;
    if (!writeFile(home.filePath("startup.example/config/config.json"), "{\"configuration\": {}}"))
        return -1;
    QSettings(home.filePath(".config/NORVA/sablonet-browser.conf"), QSettings::IniFormat)
        .setValue(QStringLiteral("Startup/domainInfoUrlTemplate"), services.documentUrlTemplate());
    QProcess browser;
    browser.setProcessEnvironment(handOff(home, services));
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    if (runToEnd(browser, QStringLiteral(BENCH_BROWSER_PATH)) < 0 || services.readyAtMs() < 0)
        return -1;
    return services.readyAtMs() - start;
}

qint64 median(std::vector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 5;
    std::vector<qint64> ready;
    std::vector<qint64> engine;
    for (int round = 0; round < rounds; ++round) {
        ready.push_back(launchToReady());
        QProcess baseline;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        baseline.setProcessEnvironment(environment);
        engine.push_back(runToEnd(baseline, QStringLiteral(BENCH_ENGINE_INIT_PATH)));
    }
    if (std::count(ready.begin(), ready.end(), -1) || std::count(engine.begin(), engine.end(), -1)) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }
    const qint64 added = median(ready) - median(engine);
    std::printf("launch to READY (median of %d): %lld ms\n", rounds, (long long)median(ready));
    std::printf("engine start and exit (median): %lld ms\n", (long long)median(engine));
    std::printf("start-up added: %lld ms (target: under 1000 ms)\n", (long long)added);
    return 0;
}
