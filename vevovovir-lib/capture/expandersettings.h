#pragma once

#include "vevovovirlib_global.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

// How the comments and replies of one domain are expanded: a custom script of
// the domain, or the generic expander with its patterns, tag and CSS selectors,
// merged with the user's own override. Read-only after construction.
class VEVOVOVIRLIB_EXPORT ExpanderSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString regex READ regex CONSTANT)
    Q_PROPERTY(QString script READ script CONSTANT)
    Q_PROPERTY(QString preEndRegex READ preEndRegex CONSTANT)
    Q_PROPERTY(QString preBeginRegex READ preBeginRegex CONSTANT)
    Q_PROPERTY(QString tag READ tag CONSTANT)
    Q_PROPERTY(QString selectors READ selectors CONSTANT)
    Q_PROPERTY(bool doPreload READ doPreload CONSTANT)
    Q_PROPERTY(bool isCustom READ isCustom CONSTANT)
    Q_PROPERTY(bool isGenericOn READ isGenericOn CONSTANT)

public:
    // expander: the entry's "expander" object; override: the user's "expander"
    // object for the same domain, or an empty object.
    ExpanderSettings(const QJsonObject &expander, const QJsonObject &override,
                     QObject *parent = nullptr);

    QStringList userRegex() const;
    QString script() const;
    QString regex() const;
    QString tag() const;
    QString selectors() const;
    QString preEndRegex() const;
    QString preBeginRegex() const;
    // The three patterns as script expressions that build them (flags "gi"):
    // a pattern is a value of the script, never part of its source text.
    QString regexExpression() const;
    QString preBeginExpression() const;
    QString preEndExpression() const;
    bool doPreload() const;
    bool isCustom() const;
    bool isGenericOn() const;

private:
    // The "/(...)/gi" form of a group of alternatives; empty when not assembled.
    static QString literal(const QString &source);
    static QString expression(const QString &source);
    void readGeneric(const QJsonObject &generic, const QJsonObject &userGeneric);
    void assemblePatterns(const QJsonObject &generic, const QJsonObject &userGeneric);

    QStringList _userRegex;
    QString _script;
    // The patterns as "(a|b)" groups: empty while the generic expander is off.
    QString _regex;
    QString _preEndRegex;
    QString _preBeginRegex;
    QString _tag;
    QString _selectors;
    bool _doPreload = false;
    bool _isCustom = false;
    bool _isGenericOn = false;
};
