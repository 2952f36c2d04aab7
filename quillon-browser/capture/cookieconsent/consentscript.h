#pragma once

#include <QJsonObject>
#include <QString>

// The consent page script and the short commands that drive it. Everything
// here runs in JavaScript world 103, so the page's own scripts never see the
// reactor, its configuration or the attempt token.
class ConsentScript
{
public:
    // A detection module from ":/consent/upstream/" as plain script: import
    // lines blanked, export prefixes dropped, line numbers kept. Empty when
    // the resource is missing.
    static QString loadUpstreamScript(const QString &name);
    // The reactor body for one rule package; it expects a `config` variable
    // that only the injection wrapper defines.
    static QString body(const QJsonObject &rules, const QJsonObject &overrides);
    // Installs a reactor in a frame (stopping an earlier one under the same
    // key) and answers its status, or {phase:'not-ready'} without a body.
    static QString injection(const QJsonObject &config, const QString &body);
    static QString statusQuery(const QString &key);
    static QString run(const QString &key);
    static QString stopOtherFrame(const QString &key);
    static QString cleanup(const QString &key);
};
