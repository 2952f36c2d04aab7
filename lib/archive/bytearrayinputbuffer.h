#pragma once

#include "norvalib_global.h"

#include <QByteArray>

#include <streambuf>

// A read-only stream buffer over the bytes of a QByteArray, without a copy;
// the byte array must outlive it. Seeking is allowed within [0, size].
class NORVALIB_EXPORT ByteArrayInputBuffer : public std::streambuf
{
public:
    explicit ByteArrayInputBuffer(const QByteArray &data);

protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                     std::ios_base::openmode mode) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode mode) override;

private:
    pos_type moveTo(off_type position);

    const QByteArray &m_data;
};
