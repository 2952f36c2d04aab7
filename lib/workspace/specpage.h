#pragma once

#include "norvalib_global.h"

#include <QObject>
#include <QString>

// One stored special page of a domain: its name in the special-pages list and
// the body that was downloaded for it.
class NORVALIB_EXPORT SpecPage : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString content READ content WRITE setContent NOTIFY contentChanged)

public:
    SpecPage(const QString &name, const QString &content, QObject *parent);

    QString name() const;
    void setName(const QString &name);
    QString content() const;
    void setContent(const QString &content);

signals:
    void nameChanged();
    void contentChanged();

private:
    QString m_name;
    QString m_content;
};
