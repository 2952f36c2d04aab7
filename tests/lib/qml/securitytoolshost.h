#pragma once

#include "security/securitytools.h"

#include <QObject>
#include <QUrl>
#include <QVariantMap>

// What a host of the security components does in native code, for the cases:
// it creates and configures the facade, and reads and writes the X11
// selections as another client would (xclip).
class SecurityToolsHost : public QObject
{
    Q_OBJECT

public:
    explicit SecurityToolsHost(QObject *parent = nullptr);

    // A new facade owned by this host, configured from the keys given:
    // "limits" (an object of "security.limit.*" keys), "cyberChefUrl",
    // "canCopy", "canPaste", "downloadPath"; the rest keep their defaults.
    Q_INVOKABLE SecurityTools *createTools(const QVariantMap &configuration = {});
    // "clipboard" or "primary" as xclip reads it.
    Q_INVOKABLE QString readSelection(const QString &selection) const;
    Q_INVOKABLE bool writeSelection(const QString &selection, const QString &value) const;
    // A written file as another program reads it (python3), its bytes as they
    // are: byte order mark and line ends kept; empty when it cannot be read.
    Q_INVOKABLE QString readFile(const QUrl &file) const;
};
