#pragma once

#include "capturesession.h"
#include "dovecotserver.h"
#include "screengrab.h"
#include "swappedframes.h"

#include <QQuickWindow>

// What the mail window tests share: the IMAP acquisition of the test's own server with the
// password given, and the screen as the X server shows it once the window has drawn.

inline CaptureSession::Options mailWindowOptions(const DovecotServer &server,
                                                 const QString &password)
{
    CaptureSession::Options options;
    options.kind = QuillonFixture::Kind::Mail;
    options.programNeighbours = TestNeighbours::Neighbour::Mail;
    options.environment = {{QStringLiteral("NORVA_MAIL_TYPE"), QStringLiteral("IMAP")},
                           {QStringLiteral("NORVA_MAIL_SERVER"), QStringLiteral("127.0.0.1")},
                           {QStringLiteral("NORVA_MAIL_PORT"), QString::number(server.imapsPort())},
                           {QStringLiteral("NORVA_MAIL_USER"), server.user()},
                           {QStringLiteral("NORVA_MAIL_PASSWORD"), password},
                           {QStringLiteral("NORVA_DO_REALTIME_EVIDENCE_TIMESTAMP"),
                            QStringLiteral("0")}};
    return options;
}

// Kept as TEST_ARTIFACTS/<name>.png after two frames of the window.
inline QImage grabMailWindow(QQuickWindow *window, const QString &name)
{
    waitForSwappedFrames(window, 2, 5000);
    return grabScreenTo(QStringLiteral(TEST_ARTIFACTS), name);
}
