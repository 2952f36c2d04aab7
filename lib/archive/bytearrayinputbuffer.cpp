/*
 * Serves stream reads straight from the bytes handed to the constructor, so the inherited reading
 * code needs no refill. Both seek overrides work out an absolute position and hand it to moveTo,
 * the one place that checks the range and moves the read pointer.
 */
#include "bytearrayinputbuffer.h"

namespace {

const std::streambuf::pos_type invalidPosition(std::streambuf::off_type(-1));

} // namespace

ByteArrayInputBuffer::ByteArrayInputBuffer(const QByteArray &data)
    : m_data(data)
{
    // The get area is only read, never written through.
    char *begin = const_cast<char *>(m_data.constData());
    setg(begin, begin, begin + m_data.size());
}

std::streambuf::pos_type ByteArrayInputBuffer::seekoff(off_type offset,
                                                       std::ios_base::seekdir direction,
                                                       std::ios_base::openmode mode)
{
    // istream::seekg asks for exactly this mode; a request that includes writing fails without
    // moving.
    if (mode != std::ios_base::in)
        return invalidPosition;
    // With 10 bytes, offset -3 from the end gives 10 - 3 = 7.
    off_type base = 0;
    if (direction == std::ios_base::cur)
        base = gptr() - eback();
    else if (direction == std::ios_base::end)
        base = off_type(m_data.size());
    else if (direction != std::ios_base::beg)
        return invalidPosition;
    return moveTo(base + offset);
}

std::streambuf::pos_type ByteArrayInputBuffer::seekpos(pos_type position,
                                                       std::ios_base::openmode mode)
{
    if (mode != std::ios_base::in)
        return invalidPosition;
    return moveTo(off_type(position));
}

std::streambuf::pos_type ByteArrayInputBuffer::moveTo(off_type position)
{
    // A position equal to the size is valid: the next read reports the end.
    if (position < 0 || position > off_type(m_data.size()))
        return invalidPosition;
    setg(eback(), eback() + position, egptr());
    return pos_type(position);
}
