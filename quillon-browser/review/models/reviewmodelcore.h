#pragma once

#include "review/models/reviewartifactconnection.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class QAbstractItemModel;
class ReviewFilter;
struct ReviewJsonRecord;

// What a timeline review model's private part shares with the others: the connection, the
// path, the counts, the error and availability, the filters in force, and the steps that only
// differ in the model's own statements, messages and signals. The model words every message;
// this only places it. ReviewListCore adds the rows and the signals.
class ReviewModelCore
{
public:
    explicit ReviewModelCore(QAbstractItemModel *model);
    virtual ~ReviewModelCore();

    // The four filters as the model normalised them; filterValue is the one chosen from
    // filterValues (a cookie domain, a host).
    struct Filters
    {
        QString search;
        QString eventType;
        QString profile;
        QString filterValue;
        bool operator==(const Filters &other) const;
    };

    ReviewArtifactConnection connection;
    QString databasePath;
    QString error;
    QStringList filterValues; // what the model's last filter offers to choose from
    Filters filters;
    int totalCount = 0;
    int filteredTotalCount = 0;
    bool artifactExists = false;
    bool available = false;
    bool refreshing = false;

    // The texts of a count's failures, "%1" the path and "%2" the SQL error.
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
    // The texts of a schema version check: readFailed takes the SQL error, or unknownError
    // where there is none; wrongVersion takes older or newer, the version found and the
    // supported one. "%1" is the path in both.
    struct VersionTexts
    {
        QString readFailed;
        QString unknownError;
        QString wrongVersion;
        QString older;
        QString newer;
    };

    enum class Property {
        ArtifactExists,
        Available,
        Error,
        Count,
        TotalCount,
        FilteredTotalCount,
        FilterValues,
        DatabasePath,
    };
    template <typename Value>
    void assign(Value &field, const Value &value, Property property)
    {
        if (field == value)
            return;
        field = value;
        changed(property);
    }

    // The text with the database path for "%1" and the details for "%2" onwards, filled in
    // one pass so that a "%" in the path stays as it is. Every text below is filled so.
    template <typename... Details>
    QString message(const QString &text, const Details &...details) const
    {
        return text.arg(databasePath, details...);
    }

    bool fail(const QString &text);
    void markUnavailable(const QString &text);
    // Closes and empties the model, keeping its path, filters and whether the artifact exists.
    void reset();
    // Stores the path, absolute already, and whether it names a regular file.
    void setPath(const QString &path);
    // Opens the file read-only; failedText takes the driver's error as "%2".
    bool openConnection(const QString &baseName, const QString &failedText);
    bool enterQueryOnly(const QString &statement, const QString &enableFailed,
                        const QString &notEntered);
    bool checkUserVersion(int supported, const VersionTexts &texts);
    // The required columns the table lacks, sorted; none when it cannot be inspected
    // (inspectFailed takes the SQL error as "%2").
    std::optional<QStringList> missingColumns(const QString &table, const QSet<QString> &required,
                                              const QString &inspectFailed);
    bool countTotal(const QString &statement, const CountTexts &texts);
    bool countFiltered(const ReviewFilter &filter, const CountTexts &texts);
    bool loadFilterValues(const QString &statement, const QString &readFailed,
                          const QString &finishFailed);
    // pageStatement takes the filter's condition as "%1".
    bool openFilteredCursor(const QString &pageStatement, const ReviewFilter &filter,
                            const CursorTexts &texts);
    // Loads the first page when anything matches; whether the model is still available.
    bool loadFirstPage();
    // Stores changed filters and counts and pages again under them.
    void setFilters(const Filters &normalised);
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
    // Counts and pages again under the filters just set, paging held off meanwhile.
    void refilter();
};
