/*
 * Keeps the state of one browser instance and announces its changes. Apart from the two rating
 * setters, the setters pass their field to store, which compares before it writes, so a signal
 * goes out after the new value is in place and not at all for an equal one. hasRating has no field
 * of its own: it is worked out from m_rating.
 */
#include "workspace/browserinstancebase.h"

#include <limits>

namespace {

// Stores a changed value and tells whether it changed.
template <typename T>
bool store(T &field, const T &value)
{
    // The comparison also ends loops: a value written back by a receiver of the change signal is
    // equal and emits nothing.
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

BrowserInstanceBase::BrowserInstanceBase(QObject *parent)
    : NotificationBase(parent)
{
}

QString BrowserInstanceBase::memoryUsage() const
{
    return m_memoryUsage;
}

void BrowserInstanceBase::setMemoryUsage(const QString &memoryUsage)
{
    if (store(m_memoryUsage, memoryUsage))
        emit memoryUsageChanged();
}

QString BrowserInstanceBase::storageUsage() const
{
    return m_storageUsage;
}

void BrowserInstanceBase::setStorageUsage(const QString &storageUsage)
{
    if (store(m_storageUsage, storageUsage))
        emit storageUsageChanged();
}

bool BrowserInstanceBase::isRunning() const
{
    return m_isRunning;
}

void BrowserInstanceBase::setIsRunning(const bool &isRunning)
{
    if (store(m_isRunning, isRunning))
        emit isRunningChanged();
}

bool BrowserInstanceBase::isAcquiring() const
{
    return m_isAcquiring;
}

void BrowserInstanceBase::setIsAcquiring(const bool &isAcquiring)
{
    if (store(m_isAcquiring, isAcquiring))
        emit isAcquiringChanged();
}

bool BrowserInstanceBase::isEditing() const
{
    return m_isEditing;
}

void BrowserInstanceBase::setIsEditing(const bool &isEditing)
{
    if (store(m_isEditing, isEditing))
        emit isEditingChanged();
}

bool BrowserInstanceBase::hasSavedState() const
{
    return m_hasSavedState;
}

void BrowserInstanceBase::setHasSavedState(const bool &hasSavedState)
{
    if (store(m_hasSavedState, hasSavedState))
        emit hasSavedStateChanged();
}

int BrowserInstanceBase::rating() const
{
    return m_rating;
}

// A rating of 1 always notifies; any other rating only when it makes
// hasRating change, so bindings never keep a stale state.
void BrowserInstanceBase::setRating(const int &rating)
{
    // Must be read before the write, as hasRating looks at m_rating. From 0 to 3 it turns true and
    // notifies, from 3 to 5 it stays true and is silent.
    const bool hadRating = hasRating();
    m_rating = rating;
    if (rating == 1 || hasRating() != hadRating)
        emit hasRatingChanged();
}

bool BrowserInstanceBase::hasRating() const
{
    // The initial 0 and negative numbers count as no rating.
    return m_rating >= 1 && m_rating < std::numeric_limits<int>::max();
}

void BrowserInstanceBase::setHasRating(const bool &) {}
