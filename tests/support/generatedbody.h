#pragma once

#include <QByteArray>
#include <QtGlobal>

// A body whose bytes are a function of their offset and a seed: it can be sent
// in pieces without ever being held whole, and its digest is known in advance.
class GeneratedBody
{
public:
    explicit GeneratedBody(qint64 size = 0, quint64 seed = 1);

    qint64 size() const;
    quint64 seed() const;

    // The bytes from offset on, at most maxBytes of them (fewer at the end).
    QByteArray read(qint64 offset, qint64 maxBytes) const;
    // SHA-256 of the whole body, made by generating it piece by piece.
    QByteArray sha256() const;

private:
    qint64 m_size;
    quint64 m_seed;
};
