#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

// The review's list of the semantic cookie events of a finished acquisition's cookie
// timeline artifact, newest first, read in pages of 250 from one read-only, query-only
// connection of its own. Opens its database at once. Failures are values: available false
// and errorString. GUI thread only.
class CookieReviewModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(bool artifactExists READ artifactExists NOTIFY artifactExistsChanged)
    Q_PROPERTY(bool available READ available NOTIFY availableChanged)
    Q_PROPERTY(QString errorString READ errorString NOTIFY errorStringChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY totalCountChanged)
    Q_PROPERTY(int filteredTotalCount READ filteredTotalCount NOTIFY filteredTotalCountChanged)
    Q_PROPERTY(QStringList domains READ domains NOTIFY domainsChanged)
    Q_PROPERTY(QString databasePath READ databasePath NOTIFY databasePathChanged)

public:
    enum Role {
        RunIdRole = Qt::UserRole + 1,
        SequenceRole,
        SequenceTextRole,
        ObservedAtUtcRole,
        DomainRole,
        NameRole,
        EventTypeRole,
        ProfileIdRole,
        ChangeCauseRole,
        PathRole,
    };
    Q_ENUM(Role)

    explicit CookieReviewModel(QObject *parent = nullptr);
    CookieReviewModel(const QString &path, QObject *parent = nullptr);
    ~CookieReviewModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    void fetchMore(const QModelIndex &parent) override;
    bool canFetchMore(const QModelIndex &parent) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Closes, resets and opens the artifact; true when the model ended available.
    Q_INVOKABLE bool openDatabase(const QString &databasePath);
    // The loaded row's fields and its complete evidence record.
    Q_INVOKABLE QVariantMap get(int row);
    Q_INVOKABLE void setFilters(const QString &searchText, const QString &eventType,
                                const QString &profileId, const QString &domain);
    Q_INVOKABLE void setFilters(const QString &searchText, const QString &eventType,
                                const QString &profileId);
    Q_INVOKABLE virtual void closeDatabase();

    bool artifactExists() const;
    bool available() const;
    QString errorString() const;
    int count() const;
    int totalCount() const;
    int filteredTotalCount() const;
    QStringList domains() const;
    QString databasePath() const;

signals:
    void artifactExistsChanged();
    void availableChanged();
    void errorStringChanged();
    void countChanged();
    void totalCountChanged();
    void filteredTotalCountChanged();
    void domainsChanged();
    void databasePathChanged();

private:
    // The core announces the rows it loads and drops.
    template <typename, typename>
    friend class ReviewListCore;

    struct Private;
    std::unique_ptr<Private> d;
};
