#pragma once

#include <QObject>
#include <QString>

// The system clipboard as Qt Quick Test cases read and set it: what a copy put
// there, as plain text and as HTML.
class SystemClipboard : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE QString text() const;
    // Empty when the clipboard holds no HTML.
    Q_INVOKABLE QString html() const;
    Q_INVOKABLE void setText(const QString &text);
};
