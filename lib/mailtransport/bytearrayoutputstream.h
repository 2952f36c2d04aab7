#pragma once

#include <QByteArray>

#include <vmime/utility/outputStream.hpp>

// VMime's output into a QByteArray, appended in place: a whole message goes
// from the connection into the caller's array without a second copy of it.
// The array must outlive the stream. Any one thread at a time.
class ByteArrayOutputStream : public vmime::utility::outputStream
{
public:
    explicit ByteArrayOutputStream(QByteArray &target);

    void flush() override;

protected:
    void writeImpl(const vmime::byte_t *const data, const size_t count) override;

private:
    QByteArray &m_target;
};
