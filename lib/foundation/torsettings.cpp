#include "foundation/torsettings.h"

#include <QDebug>
#include <QJsonObject>
#include <QJsonValue>

namespace {

// A JSON number or a decimal text; 0 when it is neither or out of range.
quint16 portOf(const QJsonValue &value)
{
    bool ok = false;
    const int port = value.isString() ? value.toString().toInt(&ok)
                                      : value.toVariant().toInt(&ok);
    const bool whole = value.isString() || value.toDouble() == port;
    return ok && whole && port > 0 && port <= 65535 ? static_cast<quint16>(port) : 0;
}

} // namespace

TorSettings TorSettings::fromConfiguration(const QJsonObject &configuration)
{
    TorSettings settings;
    const QJsonObject tor = configuration.value(QLatin1String("network.tor")).toObject();
    const QJsonValue port = tor.value(QLatin1String("port"));
    if (!port.isUndefined()) {
        if (const quint16 value = portOf(port))
            settings.port = value;
        else
            qWarning().noquote() << QStringLiteral("Ignoring the Tor port setting %1; using %2")
                                        .arg(port.toVariant().toString())
                                        .arg(DefaultPort);
    }
    const QJsonValue program = tor.value(QLatin1String("program"));
    if (!program.isUndefined()) {
        if (program.isString() && !program.toString().isEmpty())
            settings.program = program.toString();
        else
            qWarning().noquote() << "Ignoring the Tor program setting; using"
                                 << QString::fromLatin1(DefaultProgram);
    }
    return settings;
}
