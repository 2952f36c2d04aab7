#pragma once

#include <QString>
#include <QTranslator>

// A translation that marks every translatable text ("~text~~"), so that a text left as
// written, such as a detail record's fixed English, shows beside the translated ones.
class MarkingTranslator : public QTranslator
{
public:
    bool isEmpty() const override { return false; }
    QString translate(const char *, const char *sourceText, const char *, int) const override
    {
        return QStringLiteral("~") + QString::fromUtf8(sourceText) + QStringLiteral("~~");
    }
};
