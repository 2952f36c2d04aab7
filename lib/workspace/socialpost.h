#pragma once

#include "norvalib_global.h"

#include <QByteArray>
#include <QObject>
#include <QString>

// One social-media post collected from a captured page. The QObject form is
// read by QML; the plain data form is what collectors fill and hand to
// TargetDatabase::addPosts.
class NORVALIB_EXPORT SocialPost : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString url READ url CONSTANT)
    Q_PROPERTY(QString html READ html CONSTANT)
    Q_PROPERTY(QByteArray thumb READ thumb CONSTANT)

public:
    struct data
    {
        QString id;
        QString url;
        QString html;
        QByteArray thumb;
    };

    explicit SocialPost(QObject *parent = nullptr);

    QString id() const { return m_id; }
    QString url() const { return m_url; }
    QString html() const { return m_html; }
    QByteArray thumb() const { return m_thumb; }

    void setId(const QString &value) { m_id = value; }
    void setUrl(const QString &value) { m_url = value; }
    void setHtml(const QString &value) { m_html = value; }
    void setThumb(const QByteArray &value) { m_thumb = value; }

private:
    QString m_id;
    QString m_url;
    QString m_html;
    QByteArray m_thumb;
};
