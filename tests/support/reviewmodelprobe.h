#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QSignalSpy>
#include <QStringList>
#include <QVariantMap>

#include <memory>

// A review list model as its QML screen reaches it: properties, invokables and change
// signals by name through the meta-object, so that one table of cases serves every review
// model. The model names its own error property and the list its last filter chooses from;
// here they are "error" and "filterValues".
class ReviewModelProbe
{
public:
    ReviewModelProbe(std::unique_ptr<QAbstractListModel> model, const QByteArray &errorProperty,
                     const QByteArray &filterValuesProperty);

    QAbstractListModel &model() const;

    bool artifactExists() const;
    bool available() const;
    QString error() const;
    int count() const;
    int totalCount() const;
    int filteredTotalCount() const;
    QStringList filterValues() const;
    QString databasePath() const;

    bool openDatabase(const QString &path);
    QVariantMap get(int row);
    // The search text, event type, profile and the value chosen from filterValues.
    void setFilters(const QStringList &filters);
    void closeDatabase();
    bool canFetchMore() const;
    void fetchMore();

    // The role of that name, -1 when the model has none.
    int role(const QByteArray &name) const;
    QVariant data(int row, const QByteArray &roleName) const;
    // That role of every loaded row, as text.
    QStringList column(const QByteArray &roleName) const;
    // A spy on the change signal of the property.
    std::unique_ptr<QSignalSpy> spy(const QByteArray &property) const;

private:
    QVariant value(const QByteArray &property) const;
    QByteArray propertyName(const QByteArray &property) const;

    std::unique_ptr<QAbstractListModel> m_model;
    QByteArray m_errorProperty;
    QByteArray m_filterValuesProperty;
};
