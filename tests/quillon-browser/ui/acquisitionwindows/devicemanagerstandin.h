#pragma once

#include <QObject>
#include <QStringList>

// The mirroring manager as the device view meets it, driven by the test: it
// counts listings and connection requests, and the test decides the listing,
// the attempt and the device's coming and going.
class DeviceManagerStandIn : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList devicesList READ devicesList NOTIFY devicesListChanged)
    Q_PROPERTY(bool currentlyConnecting READ currentlyConnecting WRITE setCurrentlyConnecting
                   NOTIFY currentlyConnectingChanged)
    Q_PROPERTY(int listings READ listings NOTIFY listingsChanged)
    Q_PROPERTY(QObjectList connectRequests READ connectRequests NOTIFY connectRequestsChanged)

public:
    using QObject::QObject;

    QStringList devicesList() const { return m_devices; }
    bool currentlyConnecting() const { return m_connecting; }
    void setCurrentlyConnecting(bool connecting);
    int listings() const { return m_listings; }
    QObjectList connectRequests() const { return m_connectRequests; }

    Q_INVOKABLE void listDevices();
    Q_INVOKABLE void connectToDevice(QObject *item);
    // A listing finished with these serials, changed or not.
    Q_INVOKABLE void finishListing(const QStringList &serials);
    // Back to a fresh manager for the next case.
    Q_INVOKABLE void reset();

signals:
    void devicesListChanged();
    void currentlyConnectingChanged();
    void listingsChanged();
    void connectRequestsChanged();
    void deviceConnected(const QString &serial);
    void deviceDisconnected(const QString &serial);

private:
    QStringList m_devices;
    bool m_connecting = false;
    int m_listings = 0;
    QObjectList m_connectRequests;
};
