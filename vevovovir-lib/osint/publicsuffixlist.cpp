#include "osint/publicsuffixlist.h"

#include <QDebug>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

namespace {

const QLatin1String PrivateSectionBegin("// ===BEGIN PRIVATE DOMAINS===");
const QLatin1String PrivateSectionEnd("// ===END PRIVATE DOMAINS===");

// The labels from the index on, as one name.
QString joinedFrom(const QStringList &labels, int first)
{
    return labels.mid(first).join(QLatin1Char('.'));
}

} // namespace

const QString PublicSuffixList::SystemListPath =
    QStringLiteral("/usr/share/publicsuffix/public_suffix_list.dat");

const PublicSuffixList &PublicSuffixList::system()
{
    static const PublicSuffixList list = [] {
        QString error;
        PublicSuffixList loaded = fromFile(SystemListPath, &error);
        if (!error.isNull()) {
            qWarning().noquote() << "Public suffix list not read:" << error
                                 << "- every name's last label counts as its suffix";
        }
        return loaded;
    }();
    return list;
}

PublicSuffixList PublicSuffixList::fromFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return {};
    }
    PublicSuffixList list = fromText(file.readAll());
    *error = list.isEmpty() ? QStringLiteral("%1: no suffix rules").arg(path) : QString();
    return list;
}

PublicSuffixList PublicSuffixList::fromText(const QByteArray &text)
{
    static const QRegularExpression blank(QStringLiteral("\\s"));
    PublicSuffixList list;
    bool privateSection = false;
    for (const QString &line : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(PrivateSectionBegin))
            privateSection = true;
        else if (trimmed.startsWith(PrivateSectionEnd))
            privateSection = false;
        if (privateSection || trimmed.isEmpty() || trimmed.startsWith(QLatin1String("//")))
            continue;
        // A rule ends at the first blank; the rest of the line is free text.
        list.addRule(trimmed.section(blank, 0, 0).toLower());
    }
    return list;
}

bool PublicSuffixList::isEmpty() const
{
    return m_rules.isEmpty() && m_wildcards.isEmpty() && m_exceptions.isEmpty();
}

QString PublicSuffixList::registrableDomain(const QString &name) const
{
    QString fullName = name;
    if (fullName.endsWith(QLatin1Char('.')))
        fullName.chop(1);
    const QStringList labels = fullName.split(QLatin1Char('.'));
    QStringList keys;
    for (const QString &label : labels) {
        if (label.isEmpty())
            return {};
        keys.append(labelKey(label));
    }
    const int suffixLabels = suffixLabelCount(keys);
    if (labels.size() <= suffixLabels)
        return {};
    return joinedFrom(labels, labels.size() - suffixLabels - 1);
}

void PublicSuffixList::addRule(const QString &rule)
{
    if (rule.startsWith(QLatin1Char('!')))
        m_exceptions.insert(rule.mid(1));
    else if (rule.startsWith(QLatin1String("*.")))
        m_wildcards.insert(rule.mid(2));
    else
        m_rules.insert(rule);
}

int PublicSuffixList::suffixLabelCount(const QStringList &keys) const
{
    const int count = keys.size();
    // An exception prevails over every other match, however long; it names a
    // registrable domain, so its suffix is one label shorter.
    for (int first = 0; first < count; ++first) {
        if (m_exceptions.contains(joinedFrom(keys, first)))
            return count - first - 1;
    }
    // Otherwise the longest match prevails.
    for (int first = 0; first < count; ++first) {
        if (m_rules.contains(joinedFrom(keys, first)))
            return count - first;
        if (first + 1 < count && m_wildcards.contains(joinedFrom(keys, first + 1)))
            return count - first;
    }
    // The implicit rule "*": an unlisted top-level label is a suffix.
    return 1;
}

QString PublicSuffixList::labelKey(const QString &label)
{
    // The list is written in lower-case Unicode; the round trip through ACE
    // also folds case and normalises the way IDNA does.
    const QByteArray ace = QUrl::toAce(label, QUrl::IgnoreIDNWhitelist);
    return ace.isEmpty() ? label.toLower() : QUrl::fromAce(ace, QUrl::IgnoreIDNWhitelist);
}
