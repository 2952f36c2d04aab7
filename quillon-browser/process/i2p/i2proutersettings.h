#pragma once

#include <QString>

// The i2pd program the I2P session runs and what it expects of it. A
// deployment may change each value in the "runtime" group of the user-data
// file "quillon-i2p.ini"; absent keys keep the packaged router's values.
struct I2pRouterSettings
{
    QString program = QStringLiteral("/usr/sbin/i2pd");
    QString certificatesDir = QStringLiteral("/usr/share/i2pd/certificates");
    // The router version the control interface must report (contained in its
    // version text).
    QString version = packagedVersion();
    // How long the router may take to become ready after its start.
    int readinessLimitMs = 300000;

    // The i2pd version of the distribution package this build is made for.
    static QString packagedVersion();
    // The packaged defaults overridden by "runtime/program",
    // "runtime/certificates" and "runtime/version" of the settings file.
    static I2pRouterSettings fromSettings();
    // The user's "quillon-i2p.ini".
    static QString settingsFilePath();
    // The program is an executable file and the certificates folder exists.
    bool isComplete() const;
};
