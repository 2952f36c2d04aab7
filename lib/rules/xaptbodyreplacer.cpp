#include "rules/xaptbodyreplacer.h"
#include "rules/xaptbodyexactreplacer.h"
#include "rules/xaptbodyregexreplacer.h"

std::unique_ptr<XAPTBodyReplacer> XAPTBodyReplacer::create(const XAPTBodyTransformSpec &spec)
{
    if (spec.mode == XAPTBodyTransformSpec::Regex)
        return std::make_unique<XAPTBodyRegexReplacer>(spec);
    return std::make_unique<XAPTBodyExactReplacer>(spec);
}

XAPTBodyReplacer::XAPTBodyReplacer(const XAPTBodyTransformSpec &spec)
    : m_spec(spec)
{
}

void XAPTBodyReplacer::append(QStringView text)
{
    m_pending.append(text);
}

qint64 XAPTBodyReplacer::count() const
{
    return m_count;
}

QString XAPTBodyReplacer::error() const
{
    return m_error;
}

const XAPTBodyTransformSpec &XAPTBodyReplacer::spec() const
{
    return m_spec;
}

const QString &XAPTBodyReplacer::pending() const
{
    return m_pending;
}

bool XAPTBodyReplacer::pass(const XAPTBodyTextSink &sink, qsizetype from, qsizetype to) const
{
    return from >= to || sink(QStringView(m_pending).sliced(from, to - from));
}

bool XAPTBodyReplacer::replace(const XAPTBodyTextSink &sink, qsizetype from, qsizetype at)
{
    if (!pass(sink, from, at) || (!m_spec.replacement.isEmpty() && !sink(m_spec.replacement)))
        return false;
    ++m_count;
    return true;
}

void XAPTBodyReplacer::keepFrom(qsizetype from)
{
    m_pending.remove(0, from);
}

bool XAPTBodyReplacer::fail(const QString &message)
{
    m_error = message;
    return false;
}
