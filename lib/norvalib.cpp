#include "norvalib.h"

#include "qmlunitregistry.h"
#include "foundation/enums.h"
#include "workspace/ftientry.h"
#include "workspace/highlightcomponent.h"
#include "workspace/hit.h"

#include <QMetaType>
#include <QStringListModel>

namespace {

bool registerOnce()
{
    // Resources compiled into the library register themselves at load time,
    // and Qt registers a tree only once: nothing to register again here.
    QmlUnitRegistry::ensureRegistered();
    // The shared enumerations, known by name.
    qRegisterMetaType<Enums::ContentTypes>();
    qRegisterMetaType<Enums::BookmarkletTypes>();
    qRegisterMetaType<Enums::MSHTMLRequestTypes>();
    qRegisterMetaType<Enums::SideTypes>();
    qRegisterMetaType<Enums::AppTypes>();
    qRegisterMetaType<Enums::RegexTypes>();
    qRegisterMetaType<Enums::TelemetryActionTypes>();
    qRegisterMetaType<Enums::EventType>();
    qRegisterMetaType<Enums::EvidenceType>();
    qRegisterMetaType<Enums::DataType>();
    // By name, for the host's QML: hits and search entries in QVariants, the
    // component, the line models.
    qRegisterMetaType<Hit *>();
    qRegisterMetaType<FTIEntry *>();
    qRegisterMetaType<HighlightComponent *>();
    qRegisterMetaType<QStringListModel *>();
    return true;
}

} // namespace

extern "C" int initializeLibrary()
{
    static const bool registered = registerOnce();
    Q_UNUSED(registered);
    return 1;
}
