#pragma once

#include "norvalib_global.h"

#include "foundation/enums.h"
#include "workspace/hit.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringListModel>
#include <QVariantList>

// The occurrences of the indicators in a document's texts, gathered one content type at a
// time, and the lines of the text of the selected occurrence's type for a list view.
class NORVALIB_EXPORT Hits : public QObject
{
    Q_OBJECT
    Q_PROPERTY(
        QStringListModel *htmlModel READ htmlModel WRITE setHtmlModel NOTIFY htmlModelChanged)
    Q_PROPERTY(QString hitsQuery READ hitsQuery WRITE setHitsQuery NOTIFY hitsQueryChanged)
    Q_PROPERTY(QVariantList hits READ hits WRITE setHits NOTIFY hitsChanged)
    Q_PROPERTY(Hit *current READ current WRITE setCurrent NOTIFY currentChanged)
    Q_PROPERTY(QString html READ html WRITE setHtml NOTIFY htmlChanged)

public:
    explicit Hits(QObject *parent);

    // Every Hit found since the last clear, in the order found.
    QVariantList hits() const;
    // The indicators as one full-text query: "a OR b OR c".
    QString hitsQuery() const;
    // The text last given for the selected hit's type, as given; empty when none.
    QString html() const;
    // The lower-cased lines of that text; null when none.
    QStringListModel *htmlModel() const;
    Hit *current() const;

    // Selects the hit (null: none) and always announces the selection.
    void setCurrent(Hit *&hit);
    // The model follows the selection: the value is ignored, the change announced.
    void setHtmlModel(const QStringListModel *model);
    // Derived values: the value is ignored and nothing announced.
    void setHits(const QVariantList &hits);
    void setHitsQuery(const QString &query);
    void setHtml(const QString &html);

signals:
    void htmlModelChanged();
    void hitsChanged();
    void hitsQueryChanged();
    void htmlChanged();
    void currentChanged();

public slots:
    // Drops every hit and the selection; texts, models and the selected type stay.
    void clear();
    // Adds the hits of every indicator in the text and makes it the text of its type. A
    // capitalised indicator never matches: the text is lower-cased, the indicators are not.
    void collectHits(QString html, Enums::ContentTypes type);
    void setIndicators(QStringList indicators);

private:
    void collectIndicator(const QString &searched, const QString &indicator,
                          Enums::ContentTypes type);
    QStringListModel *modelOf(Enums::ContentTypes type);

    QStringList m_indicators;
    QMap<Enums::ContentTypes, QStringListModel *> m_models;
    QVariantList m_hits;
    QMap<Enums::ContentTypes, QString> m_htmls;
    int m_currentType = -1;
    Hit *m_current = nullptr;
};
