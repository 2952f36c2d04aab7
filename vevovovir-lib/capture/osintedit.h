#pragma once

#include "vevovovirlib_global.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// The model of the case manager's OSINT editor: the user's own expander domains
// in osint.user.json, each with a tag name and one pattern per line. Names are
// domains in lower case, as the engine reads them: stored, listed and matched so. Every edit
// is written through to the file at once; the browser reads it when it starts.
//
// The file is replaced whole and atomically. A file that exists but cannot be
// read, or is not a JSON object with a "domains" list, is never overwritten:
// edits are refused with a critical log line and the model keeps showing what it
// last read (nothing when the file was already unusable at construction). A
// write that fails leaves the file and the model as they were.
//
// GUI thread only.
class VEVOVOVIRLIB_EXPORT OsintEdit : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList domains READ domains WRITE setDomains NOTIFY domainsChanged)
    Q_PROPERTY(QString activeDomain READ activeDomain WRITE setActiveDomain
                   NOTIFY activeDomainChanged)
    Q_PROPERTY(QString activeRegex READ activeRegex WRITE setActiveRegex
                   NOTIFY activeRegexChanged)
    Q_PROPERTY(QString activeTag READ activeTag WRITE setActiveTag NOTIFY activeTagChanged)

public:
    OsintEdit(const QString &path, QObject *parent = nullptr);

    QStringList domains() const;
    QString activeDomain() const;
    // Both insert an empty entry for a domain that has none.
    QString activeRegex();
    QString activeTag();

    // Emits even when the domain is unchanged, so the fields reload.
    void setActiveDomain(const QString &name);
    // The fields are written through add or save: these only ask QML to reload.
    void setActiveRegex(const QString &regex);
    void setActiveTag(const QString &tag);
    void setDomains(const QStringList &domains);

public slots:
    // A listed name is saved in place without a signal; a new one replaces the
    // active entry (the rename of "Save the Domain") and becomes active.
    void add(const QString &typed, const QString &tag, const QString &rgx);
    // Updates the tag and patterns of the file's entries for name.
    void save(const QString &name, const QString &tag, const QString &rgx);
    // Drops the active domain from the list and every entry for it from the file.
    void remove();

signals:
    void activeDomainChanged();
    void activeRegexChanged();
    void activeTagChanged();
    void domainsChanged();

private:
    struct Entry
    {
        QString regex;
        QString tag;
    };

    std::optional<QJsonObject> readDocument() const;
    std::optional<QJsonObject> documentForEdit();
    bool writeDocument(QJsonObject document, const QJsonArray &domains) const;
    void listEntries(const QJsonObject &document);
    void saveEntry(const QJsonObject &document, const QString &name, const QString &tag,
                   const QString &rgx);
    void forgetActiveDomain();
    void emitListChanged();

    QStringList _domains;
    QString _activeDomain;
    QMap<QString, Entry> entries;
    QString filePath;
    // False while the model was built from a file that could not be used.
    bool _fileListed = false;
};
