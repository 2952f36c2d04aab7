#pragma once

#include "norvalib_global.h"

#include <QObject>
#include <QPointer>
#include <QString>

class Highlighter;

// Sits inside a QML text item and marks the matches of its rule in the item's document:
//     TextEdit { HighlightComponent { rule: "a OR b"; Component.onCompleted: onCompleted() } }
class NORVALIB_EXPORT HighlightComponent : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString text READ getText WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString rule READ rule WRITE setRule NOTIFY ruleChanged)

public:
    explicit HighlightComponent(QObject *parent = nullptr);

    // Kept for the QML side only; the marking does not use it.
    const QString &getText() const;
    void setText(const QString &text);
    // Alternatives separated by " OR ", each a case-insensitive regular expression.
    const QString &rule() const;
    void setRule(const QString &rule);

    // Attaches a highlighter to the parent item's "textDocument"; a parent without one
    // is warned about and left unmarked. Each call attaches one more highlighter.
    Q_INVOKABLE void onCompleted();

    // Makes the type known to QML as HighlightComponent in Norva.HighlightComponent 1.0;
    // the host calls it once before loading QML that uses it.
    static void registerQmlType();

signals:
    void ruleChanged();
    void textChanged();

private:
    QString m_text;
    QString m_rule;
    // The document owns it and may go first.
    QPointer<Highlighter> m_highlighter;
};
