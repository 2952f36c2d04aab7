/*
 * Drives a model through its meta-object and ends the test program when a property, method or
 * change signal it needs is not there. Reads go through value(), which first turns the two general
 * property names into the model's own; calls go through invokeMethod and mustCall. Roles are
 * looked up by name and used with the ordinary QAbstractListModel interface. The probe owns the
 * model, so references and spies taken from it are of use only while the probe lives.
 */
#include "reviewmodelprobe.h"

#include "modelcolumn.h"

#include <QMetaProperty>

namespace {

// A call the model does not take is a fault of the test: nothing after it would mean much.
void mustCall(bool called, const char *method)
{
    // qFatal ends the process, so a misspelt method cannot pass as a call that returned false or
    // an empty map.
    if (!called)
        qFatal("The review model takes no call of %s", method);
}

} // namespace

ReviewModelProbe::ReviewModelProbe(std::unique_ptr<QAbstractListModel> model,
                                   const QByteArray &errorProperty,
                                   const QByteArray &filterValuesProperty)
    : m_model(std::move(model))
    , m_errorProperty(errorProperty)
    , m_filterValuesProperty(filterValuesProperty)
{
}

QAbstractListModel &ReviewModelProbe::model() const
{
    return *m_model;
}

QByteArray ReviewModelProbe::propertyName(const QByteArray &property) const
{
    // Only these two names are translated; any other is taken to be the same in every model.
    if (property == "error")
        return m_errorProperty;
    if (property == "filterValues")
        return m_filterValuesProperty;
    return property;
}

QVariant ReviewModelProbe::value(const QByteArray &property) const
{
    const QByteArray name = propertyName(property);
    const QVariant read = m_model->property(name.constData());
    // QObject::property gives an invalid QVariant for an unknown name, which toInt() or toString()
    // would quietly turn into 0 or an empty text.
    if (!read.isValid())
        qFatal("The review model has no property %s", name.constData());
    return read;
}

bool ReviewModelProbe::artifactExists() const { return value("artifactExists").toBool(); }
bool ReviewModelProbe::available() const { return value("available").toBool(); }
QString ReviewModelProbe::error() const { return value("error").toString(); }
int ReviewModelProbe::count() const { return value("count").toInt(); }
int ReviewModelProbe::totalCount() const { return value("totalCount").toInt(); }
int ReviewModelProbe::filteredTotalCount() const { return value("filteredTotalCount").toInt(); }
QStringList ReviewModelProbe::filterValues() const { return value("filterValues").toStringList(); }
QString ReviewModelProbe::databasePath() const { return value("databasePath").toString(); }

bool ReviewModelProbe::openDatabase(const QString &path)
{
    bool opened = false;
    // The direct connection runs the method at once in this thread, so opened is filled before it
    // is returned. A false from invokeMethod means that the call was not made, while a false in
    // opened is the model's own answer.
    mustCall(QMetaObject::invokeMethod(m_model.get(), "openDatabase", Qt::DirectConnection,
                                       Q_RETURN_ARG(bool, opened), Q_ARG(QString, path)),
             "openDatabase");
    return opened;
}

QVariantMap ReviewModelProbe::get(int row)
{
    QVariantMap detail;
    mustCall(QMetaObject::invokeMethod(m_model.get(), "get", Qt::DirectConnection,
                                       Q_RETURN_ARG(QVariantMap, detail), Q_ARG(int, row)),
             "get");
    return detail;
}

void ReviewModelProbe::setFilters(const QStringList &filters)
{
    // The size is checked first, so at(3) is not reached with a shorter list.
    mustCall(filters.size() == 4
                 && QMetaObject::invokeMethod(m_model.get(), "setFilters", Qt::DirectConnection,
                                              Q_ARG(QString, filters.at(0)),
                                              Q_ARG(QString, filters.at(1)),
                                              Q_ARG(QString, filters.at(2)),
                                              Q_ARG(QString, filters.at(3))),
             "setFilters with four texts");
}

void ReviewModelProbe::closeDatabase()
{
    mustCall(QMetaObject::invokeMethod(m_model.get(), "closeDatabase", Qt::DirectConnection),
             "closeDatabase");
}

// The rows of a list model lie under the invalid index, so that is the parent to ask about.
bool ReviewModelProbe::canFetchMore() const { return m_model->canFetchMore(QModelIndex()); }

void ReviewModelProbe::fetchMore()
{
    m_model->fetchMore(QModelIndex());
}

int ReviewModelProbe::role(const QByteArray &name) const
{
    // A reverse lookup, from the name to the role number that roleNames() uses as its key.
    return m_model->roleNames().key(name, -1);
}

QVariant ReviewModelProbe::data(int row, const QByteArray &roleName) const
{
    // A row outside the loaded ones gives an invalid index, and an unknown name gives role -1; the
    // model is asked all the same.
    return m_model->data(m_model->index(row), role(roleName));
}

QStringList ReviewModelProbe::column(const QByteArray &roleName) const
{
    return modelColumn(*m_model, role(roleName));
}

std::unique_ptr<QSignalSpy> ReviewModelProbe::spy(const QByteArray &property) const
{
    const QByteArray name = propertyName(property);
    const QMetaObject *meta = m_model->metaObject();
    // An unknown property has index -1 and gives an invalid QMetaProperty, which has no notify
    // signal and so ends at the qFatal below.
    const QMetaProperty read = meta->property(meta->indexOfProperty(name.constData()));
    if (!read.hasNotifySignal())
        qFatal("The review model's property %s has no change signal", name.constData());
    // QSignalSpy takes a signal as SIGNAL() writes it.
    const QByteArray signal = QByteArray::number(QSIGNAL_CODE)
                              + read.notifySignal().methodSignature();
    // A signal countChanged() is passed as "2countChanged()", the code for signals being 2.
    return std::make_unique<QSignalSpy>(m_model.get(), signal.constData());
}
