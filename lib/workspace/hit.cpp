/*
 * Holds one occurrence as values set once by the constructor, which is why its properties can be
 * constant, and turns the content type into a display name.
 */
#include "workspace/hit.h"

Hit::Hit(const Enums::ContentTypes &type, const QString &hit, const QString &surrounding,
         const qint64 &start, QObject *parent)
    : QObject(parent)
    , m_type(type)
    , m_start(start)
    , m_hit(hit)
    , m_surrounding(surrounding)
{
}

QString Hit::hit() const
{
    return m_hit;
}

int Hit::start() const
{
    // Narrows the stored 64-bit position to the property's int, which holds values up to
    // 2147483647.
    return static_cast<int>(m_start);
}

QString Hit::surrounding() const
{
    return m_surrounding;
}

Enums::ContentTypes Hit::getType() const
{
    return m_type;
}

QString Hit::type() const
{
    switch (m_type) {
    case Enums::HTML:
        return tr("HTML");
    case Enums::Text:
        return tr("Text");
    case Enums::RegexHTML:
        return tr("RegexHTML");
    case Enums::RegexText:
        return tr("RegexText");
    case Enums::Script:
        return tr("Script");
    case Enums::Meta:
        return tr("Meta");
    // Named instead of a default label, so the compiler can warn about an enumerator without a
    // case.
    case Enums::Unknown:
        break;
    }
    return QStringLiteral("Unknown");
}
