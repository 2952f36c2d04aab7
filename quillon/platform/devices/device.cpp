#include "platform/devices/device.h"

Device::Device(const QString &name, QObject *parent) : QObject(parent), m_name(name) {}
