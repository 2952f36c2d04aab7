/*
 * Answers the device view from plain members that a test sets and reads back, with change signals
 * that let QML follow along.
 */
#include "devicemanagerstandin.h"

void DeviceManagerStandIn::setCurrentlyConnecting(bool connecting)
{
    // Writing the value already held ends here, so it sets off no signal.
    if (m_connecting == connecting)
        return;
    m_connecting = connecting;
    emit currentlyConnectingChanged();
}

void DeviceManagerStandIn::listDevices()
{
    ++m_listings;
    emit listingsChanged();
}

void DeviceManagerStandIn::connectToDevice(QObject *item)
{
    m_connectRequests.append(item);
    emit connectRequestsChanged();
}

void DeviceManagerStandIn::finishListing(const QStringList &serials)
{
    m_devices = serials;
    emit devicesListChanged();
}

void DeviceManagerStandIn::reset()
{
    m_devices.clear();
    m_listings = 0;
    m_connectRequests.clear();
    setCurrentlyConnecting(false);
}
