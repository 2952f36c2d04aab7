#pragma once

#include "vevovovirlib_global.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

// The ICANN section of the public suffix list: the suffixes under which a
// registry hands out names. The private section (a hosting service's own
// subdomains) is left out: a name under it is registered as the service's
// domain, and that is the record a lookup wants. Immutable once read, so one
// list may be shared by any number of threads.
class VEVOVOVIRLIB_EXPORT PublicSuffixList
{
public:
    // Where Debian's publicsuffix package installs the list.
    static const QString SystemListPath;

    // The system's list, read once on first use. When it cannot be read the
    // list is empty and a warning says so; every name's last label then counts
    // as its suffix.
    static const PublicSuffixList &system();
    // Null error when the file was read; an empty list and the reason otherwise.
    static PublicSuffixList fromFile(const QString &path, QString *error);
    // The list in the file format (UTF-8, one rule a line, "//" comments).
    static PublicSuffixList fromText(const QByteArray &text);

    bool isEmpty() const;

    // The public suffix with one more label in front, in the labels as given
    // (case and encoding kept, a trailing dot dropped). Empty when the name is
    // a public suffix itself or has an empty label.
    QString registrableDomain(const QString &name) const;

private:
    void addRule(const QString &rule);
    // How many of the name's last labels the prevailing rule covers.
    int suffixLabelCount(const QStringList &keys) const;
    // The lower-case Unicode form of a label, whether given as Unicode or ACE.
    static QString labelKey(const QString &label);

    QSet<QString> m_rules;      // "co.uk"
    QSet<QString> m_wildcards;  // "ck" for "*.ck": every label under it is a suffix
    QSet<QString> m_exceptions; // "www.ck" for "!www.ck": not a suffix after all
};
