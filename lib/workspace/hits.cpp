/*
 * Searches texts for indicators and keeps the occurrences, along with one text and one string list
 * model per content type. setIndicators comes before collectHits, which uses the indicators set at
 * that moment and adds to m_hits until clear empties it. setCurrent selects a hit, whose content
 * type then decides what html and htmlModel return.
 */
#include "workspace/hits.h"

#include "foundation/util.h"

namespace {

// Characters of context kept on each side of an occurrence.
constexpr int ContextLength = 25;

const QString QuerySeparator = QStringLiteral(" OR ");

} // namespace

Hits::Hits(QObject *parent)
    : QObject(parent)
{
}

QVariantList Hits::hits() const
{
    return m_hits;
}

QString Hits::hitsQuery() const
{
    QString query;
    for (const QString &indicator : m_indicators) {
        // Tests the text so far, so empty indicators at the front leave no leading separator. The
        // indicators "a" and "b" give "a OR b", the form that Highlighter::updateRule splits.
        if (!query.isEmpty())
            query += QuerySeparator;
        query += indicator;
    }
    return query;
}

QString Hits::html() const
{
    return m_htmls.value(static_cast<Enums::ContentTypes>(m_currentType));
}

QStringListModel *Hits::htmlModel() const
{
    return m_models.value(static_cast<Enums::ContentTypes>(m_currentType), nullptr);
}

Hit *Hits::current() const
{
    return m_current;
}

void Hits::setCurrent(Hit *&hit)
{
    m_current = hit;
    // Set before the signals, since html and htmlModel read it when a receiver asks for the new
    // values.
    m_currentType = hit ? hit->getType() : -1;
    emit htmlChanged();
    emit htmlModelChanged();
    emit currentChanged();
}

void Hits::setHtmlModel(const QStringListModel *model)
{
    Q_UNUSED(model)
    emit htmlModelChanged();
}

void Hits::setHits(const QVariantList &hits)
{
    Q_UNUSED(hits)
}

void Hits::setHitsQuery(const QString &query)
{
    Q_UNUSED(query)
}

void Hits::setHtml(const QString &html)
{
    Q_UNUSED(html)
}

void Hits::clear()
{
    m_current = nullptr;
    // The list holds bare pointers, so emptying it would not free the hits. Deferred deletion lets
    // code that is still using one finish first.
    for (const QVariant &hit : qAsConst(m_hits))
        hit.value<Hit *>()->deleteLater();
    m_hits.clear();
}

void Hits::collectHits(QString html, Enums::ContentTypes type)
{
    // Replaces an earlier text of this type, while hits found in it stay in m_hits.
    m_htmls[type] = html;
    const QString lower = html.toLower();
    // Lets an indicator that is broken across lines be found: "ab\ncd" is searched as "abcd".
    const QString searched = QString(lower).remove(QLatin1Char('\n'));
    for (const QString &indicator : qAsConst(m_indicators))
        collectIndicator(searched, indicator, type);
    modelOf(type)->setStringList(Util::splitStringToModel(lower));
    emit htmlModelChanged();
    emit htmlChanged();
    emit hitsChanged();
    emit hitsQueryChanged();
}

void Hits::setIndicators(QStringList indicators)
{
    // Kept as given. The comparison is case-sensitive and the searched text lower-cased, so an
    // indicator must be in lower case to be found.
    m_indicators = indicators;
}

void Hits::collectIndicator(const QString &searched, const QString &indicator,
                            Enums::ContentTypes type)
{
    // An empty indicator occurs at every position: one hit per character says nothing.
    if (indicator.isEmpty())
        return;
    // For 4 characters the window is 54: at position 100 it starts at 75, with 25 on each side. At
    // position 10 it starts at 0 and keeps its length, so 40 follow the occurrence; mid cuts it at
    // the end of the text.
    const qsizetype windowLength = indicator.size() + 2 * ContextLength;
    // Moving on by one position finds overlapping occurrences too: "aa" is found in "aaa" at 0 and
    // 1.
    for (qsizetype position = searched.indexOf(indicator); position >= 0;
         position = searched.indexOf(indicator, position + 1)) {
        const qsizetype start = qMax<qsizetype>(position - ContextLength, 0);
        m_hits.append(QVariant::fromValue(
            new Hit(type, indicator, searched.mid(start, windowLength), position, this)));
    }
}

QStringListModel *Hits::modelOf(Enums::ContentTypes type)
{
    // A reference into the map, so that the assignment below stores the new model. Later calls
    // refill the same object, and pointers handed out by htmlModel stay valid.
    QStringListModel *&model = m_models[type];
    if (!model)
        model = new QStringListModel(this);
    return model;
}
