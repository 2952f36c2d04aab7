#include "qmlunitregistry.h"

#include <QDir>
#include <QHash>
#include <QString>
#include <QUrl>

// NORVA_QML_UNIT(<namespace>, "<resource path>") lines that the build writes,
// one for each document or script qmlcachegen compiled into the library.
#define NORVA_QML_UNIT(symbol, path)                                                      \
    namespace QmlCacheGeneratedCode::symbol {                                              \
    extern const unsigned char qmlData[];                                                  \
    extern const QQmlPrivate::AOTCompiledFunction aotBuiltFunctions[];                     \
    const QQmlPrivate::CachedQmlUnit unit = {                                              \
        reinterpret_cast<const QV4::CompiledData::Unit *>(&qmlData), &aotBuiltFunctions[0], \
        nullptr};                                                                          \
    }
#include "qmlunits.inc"
#undef NORVA_QML_UNIT

namespace {

using UnitsByPath = QHash<QString, const QQmlPrivate::CachedQmlUnit *>;

UnitsByPath buildUnits()
{
    UnitsByPath units;
#define NORVA_QML_UNIT(symbol, path) \
    units.insert(QStringLiteral(path), &QmlCacheGeneratedCode::symbol::unit);
#include "qmlunits.inc"
#undef NORVA_QML_UNIT
    return units;
}

const UnitsByPath &units()
{
    static const UnitsByPath byPath = buildUnits();
    return byPath;
}

bool registerHook()
{
    units();
    QQmlPrivate::RegisterQmlUnitCacheHook registration;
    registration.structVersion = 0;
    registration.lookupCachedQmlUnit = &QmlUnitRegistry::lookup;
    QQmlPrivate::qmlregister(QQmlPrivate::QmlUnitCacheHookRegistration, &registration);
    return true;
}

// A program that loads the library's documents without calling the
// initialiser still gets their compiled code.
void registerAtLoad()
{
    QmlUnitRegistry::ensureRegistered();
}
Q_CONSTRUCTOR_FUNCTION(registerAtLoad)

} // namespace

void QmlUnitRegistry::ensureRegistered()
{
    static const bool registered = registerHook();
    Q_UNUSED(registered);
}

const QQmlPrivate::CachedQmlUnit *QmlUnitRegistry::lookup(const QUrl &url)
{
    if (url.scheme() != QLatin1String("qrc"))
        return nullptr;
    QString path = QDir::cleanPath(url.path(QUrl::FullyDecoded));
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    return units().value(path, nullptr);
}
