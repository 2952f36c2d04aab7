#pragma once

#include "norvalib_global.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class QTextDocument;

// Marks every match of a rule's alternatives in a text document red and bold.
class NORVALIB_EXPORT Highlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    explicit Highlighter(QTextDocument *document);

    // The alternatives are separated by " OR ", each a case-insensitive regular expression.
    // Blocks already highlighted keep their marks until they change.
    void updateRule(const QString &rule);

protected:
    void highlightBlock(const QString &text) override;

private:
    struct Rule
    {
        QRegularExpression pattern;
        QTextCharFormat format;
    };

    QList<Rule> m_rules;
    QTextCharFormat m_format;
};
