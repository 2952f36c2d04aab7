#pragma once

#include "norvalib_global.h"

#include "workspace/notificationbase.h"

#include <QString>

// The state that every browser instance shares, a workspace or a screen layout:
// running, acquiring, editing and saved-state flags, memory and storage usage
// texts set by the host, and a rating. Used on the thread that owns it.
class NORVALIB_EXPORT BrowserInstanceBase : public NotificationBase
{
    Q_OBJECT
    Q_PROPERTY(QString memoryUsage READ memoryUsage WRITE setMemoryUsage NOTIFY memoryUsageChanged)
    Q_PROPERTY(
        QString storageUsage READ storageUsage WRITE setStorageUsage NOTIFY storageUsageChanged)
    Q_PROPERTY(bool isRunning READ isRunning WRITE setIsRunning NOTIFY isRunningChanged)
    Q_PROPERTY(bool isAcquiring READ isAcquiring WRITE setIsAcquiring NOTIFY isAcquiringChanged)
    Q_PROPERTY(bool isEditing READ isEditing WRITE setIsEditing NOTIFY isEditingChanged)
    Q_PROPERTY(
        bool hasSavedState READ hasSavedState WRITE setHasSavedState NOTIFY hasSavedStateChanged)
    Q_PROPERTY(bool hasRating READ hasRating WRITE setHasRating NOTIFY hasRatingChanged)

public:
    explicit BrowserInstanceBase(QObject *parent = nullptr);

    QString memoryUsage() const;
    void setMemoryUsage(const QString &memoryUsage);
    QString storageUsage() const;
    void setStorageUsage(const QString &storageUsage);
    bool isRunning() const;
    void setIsRunning(const bool &isRunning);
    bool isAcquiring() const;
    void setIsAcquiring(const bool &isAcquiring);
    bool isEditing() const;
    void setIsEditing(const bool &isEditing);
    bool hasSavedState() const;
    void setHasSavedState(const bool &hasSavedState);

    int rating() const;
    // Always stores the value; hasRatingChanged follows a rating of 1 and any
    // change of hasRating.
    void setRating(const int &rating);
    // A rating from 1 up to, not including, the largest int.
    bool hasRating() const;
    // Follows the rating alone: setting it has no effect.
    void setHasRating(const bool &hasRating);

signals:
    void isAcquiringChanged();
    void isRunningChanged();
    void memoryUsageChanged();
    void hasSavedStateChanged();
    void storageUsageChanged();
    void hasRatingChanged();
    void isEditingChanged();

private:
    bool m_isRunning = false;
    bool m_hasSavedState = false;
    bool m_isAcquiring = false;
    bool m_isEditing = false;
    int m_rating = 0;
    QString m_memoryUsage;
    QString m_storageUsage;
};
