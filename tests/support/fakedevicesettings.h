#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

// What the fake Android device is and plays.
struct FakeDeviceSettings
{
    // In its CNXN banner; the model is also the device name of the video socket.
    QString product = QStringLiteral("fake");
    QString model = QStringLiteral("Fake Phone");
    QString device = QStringLiteral("fake");
    // The one mirroring server version it accepts.
    QString serverVersion = QStringLiteral("4.0");
    // The bytes the pushed server file must have for the server to start.
    QByteArray serverFile;
    // The package of the audio app, whatever file "pm install" is given.
    QString audioPackage = QStringLiteral("com.rom1v.sndcpy");
    // The colour-band stream of the video socket (sent as is: the fake ignores max_size).
    QSize videoSize{1080, 2400};
    int frameCount = 3;
    int framesPerSecond = 60;
};
