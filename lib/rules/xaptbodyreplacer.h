#pragma once

#include "rules/xaptbodytextsink.h"
#include "rules/xaptbodytransformspec.h"

#include <QString>

#include <memory>

// Rewrites a text that arrives in pieces. Each run consumes the pending text,
// passes what no later piece can change to a sink and keeps pending only what
// a later piece might still complete; the final run keeps nothing. The
// specification's pattern must not be empty.
class XAPTBodyReplacer
{
public:
    virtual ~XAPTBodyReplacer() = default;
    XAPTBodyReplacer(const XAPTBodyReplacer &) = delete;
    XAPTBodyReplacer &operator=(const XAPTBodyReplacer &) = delete;

    // The replacer of the specification's mode.
    static std::unique_ptr<XAPTBodyReplacer> create(const XAPTBodyTransformSpec &spec);

    void append(QStringView text);
    // False when the sink refused a fragment or, with error() saying why, the
    // replacement itself failed.
    virtual bool run(bool final, const XAPTBodyTextSink &sink) = 0;

    qint64 count() const;
    QString error() const;

protected:
    explicit XAPTBodyReplacer(const XAPTBodyTransformSpec &spec);

    const XAPTBodyTransformSpec &spec() const;
    const QString &pending() const;
    // Passes the pending text between the two positions.
    bool pass(const XAPTBodyTextSink &sink, qsizetype from, qsizetype to) const;
    // Passes the pending text from `from` up to a match at `at`, then the
    // replacement, and counts the match.
    bool replace(const XAPTBodyTextSink &sink, qsizetype from, qsizetype at);
    // Drops the pending text before the position.
    void keepFrom(qsizetype from);
    bool fail(const QString &message);

private:
    const XAPTBodyTransformSpec m_spec;
    QString m_pending;
    qint64 m_count = 0;
    QString m_error;
};
