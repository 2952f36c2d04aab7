/*
 * Connects a QML text item to a Highlighter. The rule can be set before or after onCompleted:
 * setRule stores it and passes it to an existing highlighter, and onCompleted gives the stored
 * rule to the one it creates.
 */
#include "workspace/highlightcomponent.h"

#include "workspace/highlighter.h"

#include <QQmlEngine>
#include <QQuickTextDocument>

HighlightComponent::HighlightComponent(QObject *parent)
    : QObject(parent)
{
}

const QString &HighlightComponent::getText() const
{
    return m_text;
}

void HighlightComponent::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    emit textChanged();
}

const QString &HighlightComponent::rule() const
{
    return m_rule;
}

void HighlightComponent::setRule(const QString &rule)
{
    if (m_rule == rule)
        return;
    m_rule = rule;
    // Null before onCompleted, and again once the document has deleted the highlighter; the rule
    // is then just stored.
    if (m_highlighter)
        m_highlighter->updateRule(m_rule);
    emit ruleChanged();
}

void HighlightComponent::onCompleted()
{
    const QObject *item = parent();
    // A missing property or one of another type yields null, so the single check of document below
    // covers every failing step.
    const auto *quickDocument = item ? item->property("textDocument").value<QQuickTextDocument *>()
                                     : nullptr;
    QTextDocument *document = quickDocument ? quickDocument->textDocument() : nullptr;
    if (!document) {
        qWarning() << "HighlightComponent is not inside a text item with a text document;"
                      " nothing is highlighted";
        return;
    }
    // Qt queues the first highlighting pass to the event loop, so the rule set next is in place by
    // then.
    m_highlighter = new Highlighter(document);
    m_highlighter->updateRule(m_rule);
}

void HighlightComponent::registerQmlType()
{
    qmlRegisterType<HighlightComponent>("Norva.HighlightComponent", 1, 0, "HighlightComponent");
}
