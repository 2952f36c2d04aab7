/*
 * Turns a rule text into a list of expressions and applies them to the blocks that Qt passes in.
 * updateRule rebuilds m_rules and highlightBlock reads it, one block at a time, so a match cannot
 * span two blocks.
 */
#include "workspace/highlighter.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QStringList>

Highlighter::Highlighter(QTextDocument *document)
    : QSyntaxHighlighter(document)
{
}

void Highlighter::updateRule(const QString &rule)
{
    m_rules.clear();
    m_format.setBackground(QBrush(Qt::red, Qt::SolidPattern));
    m_format.setFontWeight(QFont::Bold);
    // The separator is matched exactly: "a OR b" gives two expressions, "a or b" stays one. An
    // empty rule gives one empty expression, whose matches have no length and mark nothing.
    const QStringList alternatives = rule.split(QStringLiteral(" OR "));
    for (const QString &alternative : alternatives)
        m_rules.append({QRegularExpression(alternative, QRegularExpression::CaseInsensitiveOption),
                        m_format});
}

void Highlighter::highlightBlock(const QString &text)
{
    for (const Rule &rule : qAsConst(m_rules)) {
        // Matching with an invalid expression warns on every block; it matches nothing.
        if (!rule.pattern.isValid())
            continue;
        QRegularExpressionMatchIterator matches = rule.pattern.globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            setFormat(static_cast<int>(match.capturedStart()),
                      static_cast<int>(match.capturedLength()), rule.format);
        }
    }
}
