#pragma once

#include "review/models/reviewartifactconnection.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

class QAbstractItemModel;
class ReviewFilter;
struct ReviewJsonRecord;

// What a timeline review model's private part shares with the others: the connection, the
// counts, the error and availability, and the steps that only differ in the model's own
// statements, messages and signals. The model words every message; this only places it.
class ReviewModelCore
{
public:
    explicit ReviewModelCore(QAbstractItemModel *model);
    virtual ~ReviewModelCore();

    ReviewArtifactConnection connection;
    QString databasePath;
    QString error;
    QStringList filterValues; // what the model's last filter offers to choose from
    int totalCount = 0;
    int filteredTotalCount = 0;
    bool artifactExists = false;
    bool available = false;
    bool refreshing = false;

    // The texts of a count's failures, with the path already in and "%2" for the SQL error.
    struct CountTexts
    {
        QString prepareFailed;
        QString execFailed;
        QString outOfRange;
    };
    struct CursorTexts
    {
        QString prepareFailed;
        QString execFailed;
    };

    enum class Property { Error, Available, TotalCount, FilteredTotalCount, FilterValues };
    template <typename Value>
    void assign(Value &field, const Value &value, Property property)
    {
        if (field == value)
            return;
        field = value;
        changed(property);
    }

    bool fail(const QString &text);
    void markUnavailable(const QString &text);
    // Closes and empties the model, keeping its path and whether the artifact exists.
    void reset();
    bool countTotal(const QString &statement, const CountTexts &texts);
    bool countFiltered(const ReviewFilter &filter, const CountTexts &texts);
    bool loadFilterValues(const QString &statement, const QString &readFailed,
                          const QString &finishFailed);
    // pageStatement takes the filter's condition as "%1".
    bool openFilteredCursor(const QString &pageStatement, const ReviewFilter &filter,
                            const CursorTexts &texts);
    // Counts and pages again under the filters just set, paging held off meanwhile.
    void refilter();
    // Whether rows beyond the loaded ones may be asked for now.
    bool mayPage(qsizetype loaded) const;

    static QVariantMap withDetailError(QVariantMap detail, const QString &text);
    QVariantMap failDetail(const QVariantMap &detail, const QString &text);
    // The record's texts under the names every review panel reads.
    QVariantMap completeDetail(QVariantMap detail, const QString &text,
                               const ReviewJsonRecord &record);

protected:
    // The model's own signals, rows and statements.
    virtual void changed(Property property) = 0;
    virtual void clearRows() = 0;
    virtual bool loadFilteredTotalCount() = 0;
    virtual bool openSummaryCursor() = 0;

private:
    QAbstractItemModel *const m_model;

    bool loadCount(const QString &statement, const ReviewBindings &bindings,
                   const CountTexts &texts, int &field, Property property);
};
