#include "bytearrayoutputstream.h"

ByteArrayOutputStream::ByteArrayOutputStream(QByteArray &target) : m_target(target) {}

void ByteArrayOutputStream::flush() {}

void ByteArrayOutputStream::writeImpl(const vmime::byte_t *const data, const size_t count)
{
    m_target.append(reinterpret_cast<const char *>(data), qsizetype(count));
}
