#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>

// The user settings file "config.json" of the application-data folder and
// the seed copies beside the program (the installation's data folder on this
// platform). The file is shared with the acquisition browser without a lock:
// every writer rewrites the whole document from the file as read, so keys it
// does not own survive. A rewrite replaces the file whole or not at all.
class ConfigurationFile
{
public:
    // "<AppDataDir>/config".
    static QString folder();
    // "<AppDataDir>/config/config.json".
    static QString userPath();
    // The folder the seed copies are read from.
    static QString seedFolder();

    // Creates the config folder, copies "osint.user.json" and "config.json"
    // from the seed folder where missing. A user file that is no JSON object
    // is kept once under a dated name, with a warning, and replaced by the
    // seed: a later save would otherwise reset every setting.
    static void installSeeds();

    // The root object; empty when the file is missing or unparsable.
    static QJsonObject readRoot();
    // The root's `configuration` object.
    static QJsonObject readConfigurationObject();
    // False (and a warning) when the file as read is no JSON object, so that
    // it is not overwritten, or when the write failed.
    static bool rewrite(const std::function<void(QJsonObject &root)> &change);

private:
    static bool readable(const QString &path, QJsonObject *root);
    static void keepUnreadable(const QString &path);
};
