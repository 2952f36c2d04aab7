#pragma once

#include <QString>
#include <QStringList>

// The web engine's rule for a DNS-over-HTTPS server: a URI template (RFC
// 6570) whose only variable is "dns", expanding to an https address with a
// host. The engine of this platform applies no secure DNS mode, so the rule
// is all a check can test; it changes nothing.
class DohTemplateCheck
{
public:
    DohTemplateCheck() = delete;

    // Every line a valid server; an empty line is not.
    static bool acceptsAll(const QString &servers);
    static bool accepts(const QString &serverTemplate);

private:
    // The template with its expressions expanded for a sample query; empty
    // when it is not a valid template or names another variable.
    static QString expand(const QString &serverTemplate);
    static QString expandExpression(const QString &expression);
    static bool isLiteral(QChar c);
};
