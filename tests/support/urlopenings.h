#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

// What the code under test hands to the desktop for one URL scheme, caught
// instead of opened, while the object lives.
class UrlOpenings : public QObject
{
    Q_OBJECT

public:
    explicit UrlOpenings(const QString &scheme);
    ~UrlOpenings() override;

    QList<QUrl> opened;

public slots:
    void open(const QUrl &url);

private:
    QString m_scheme;
};
