/*
 * Runs SQL on one Firebird attachment, with at most one transaction open and prepared statements
 * cached by their SQL text. exec() is the centre: it finds or prepares the statement, binds the
 * values into its input buffer, then executes it or walks a cursor and hands the rows to a
 * handler. Outside a transaction it begins and ends one of its own. The calls share one status
 * object, whose error fail() turns into m_lastError before clearing it.
 */
#include "bodystoreattachment.h"

#include "firebird/firebirdruntime.h"

#include <firebird/Interface.h>

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace Firebird;

// Only errors count as failed, not warnings. The order of the fields matters: the wrapper is built
// from raw, which must be set first.
struct BodyStoreAttachment::Status
{
    explicit Status(IMaster *master) : raw(master->getStatus()), wrapper(raw) {}
    ~Status() { raw->dispose(); }
    bool failed() const { return wrapper.getState() & IStatus::STATE_ERRORS; }
    IStatus *raw;
    CheckStatusWrapper wrapper;
};

// A cached statement with its message layouts and buffers. The pointers start as null so that
// release() can take an entry whose preparation stopped halfway. The buffers are reused by each
// run, so a row handler must not run the same SQL text again while its cursor is open.
struct BodyStoreAttachment::Prepared
{
    IStatement *statement = nullptr;
    IMessageMetadata *input = nullptr;
    IMessageMetadata *output = nullptr;
    bool query = false;
    // An INSERT ... RETURNING: one row of values comes back from its execution.
    bool returns = false;
    std::vector<unsigned char> inBuffer;
    std::vector<unsigned char> outBuffer;
};

namespace {

// A BLOB segment has a 16-bit length, so this is the most one call can carry.
const unsigned SegmentBytes = 65535;

// The lowest bit of a type code only says that the value may be null. Without it, 497 and 496 both
// compare equal to SQL_LONG.
unsigned baseType(IMessageMetadata *meta, CheckStatusWrapper *st, unsigned i)
{
    return meta->getType(st, i) & ~1u;
}

// The input message with every parameter nullable, so that any of them may be bound NULL.
IMessageMetadata *nullableInput(IMessageMetadata *meta, CheckStatusWrapper *st)
{
    // The builder starts from the declared layout, so only the types need changing. The result is
    // a new reference that the caller must release.
    IMetadataBuilder *builder = meta->getBuilder(st);
    if (st->getState() & IStatus::STATE_ERRORS)
        return nullptr;
    const unsigned count = meta->getCount(st);
    for (unsigned i = 0; i < count; ++i)
        builder->setType(st, i, baseType(meta, st, i) | 1u);
    IMessageMetadata *result = builder->getMetadata(st);
    builder->release();
    return (st->getState() & IStatus::STATE_ERRORS) ? nullptr : result;
}

} // namespace

BodyStoreAttachment::BodyStoreAttachment()
    : m_master(fb_get_master_interface()), m_status(new Status(m_master))
{}

BodyStoreAttachment::~BodyStoreAttachment()
{
    close();
    delete m_status;
}

// Returns false so that a caller can report and leave in one statement. Call it while the status
// still holds the error; init() then clears it, or the next failed() would see the old error
// again.
bool BodyStoreAttachment::fail(const QString &step)
{
    char text[1024];
    m_master->getUtilInterface()->formatStatus(text, sizeof text, &m_status->wrapper);
    m_lastError = step + QStringLiteral(": ") + QString::fromUtf8(text);
    m_status->wrapper.init();
    return false;
}

bool BodyStoreAttachment::open(const QString &databaseName, const QString &userName,
                               const QString &password)
{
    // An attachment that is already open is closed first, with its transaction and statements.
    close();
    FirebirdRuntime::installShutdownCheck();
    CheckStatusWrapper *st = &m_status->wrapper;
    IXpbBuilder *dpb
        = m_master->getUtilInterface()->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0);
    if (m_status->failed())
        return fail(QStringLiteral("attach"));
    dpb->insertString(st, isc_dpb_user_name, userName.toUtf8().constData());
    dpb->insertString(st, isc_dpb_password, password.toUtf8().constData());
    // Text is converted with toUtf8() and fromUtf8() throughout, which relies on this connection
    // character set.
    dpb->insertString(st, isc_dpb_lc_ctype, "UTF8");
    if (!m_status->failed()) {
        IProvider *provider = m_master->getDispatcher();
        m_attachment
            = provider->attachDatabase(st, databaseName.toUtf8().constData(),
                                       dpb->getBufferLength(st), dpb->getBuffer(st));
        provider->release();
    }
    // The attach call reads the builder's buffer, so the builder can go only after it.
    dpb->dispose();
    if (m_status->failed()) {
        m_attachment = nullptr;
        return fail(QStringLiteral("attach"));
    }
    return true;
}

void BodyStoreAttachment::release(Prepared *p)
{
    if (p->input)
        p->input->release();
    if (p->output)
        p->output->release();
    if (p->statement)
        p->statement->release();
    delete p;
}

void BodyStoreAttachment::releaseStatements()
{
    for (Prepared *p : std::as_const(m_statements))
        release(p);
    m_statements.clear();
}

void BodyStoreAttachment::close()
{
    // Transaction and statements belong to the attachment, so they are ended and released before
    // it is detached.
    rollback();
    releaseStatements();
    if (!m_attachment)
        return;
    m_attachment->detach(&m_status->wrapper);
    // A successful detach() gives up the reference itself; after a failed one it is still held and
    // is released here. rollback() treats its transaction the same way.
    if (m_status->failed()) {
        fail(QStringLiteral("detach"));
        m_attachment->release();
    }
    m_attachment = nullptr;
}

bool BodyStoreAttachment::begin()
{
    // An open transaction is joined, not nested: the next commit() or rollback() ends it for
    // everything done since the first begin().
    if (m_transaction)
        return true;
    if (!m_attachment) {
        m_lastError = QStringLiteral("the attachment is not open");
        return false;
    }
    // No parameters: the default concurrency, wait, read-write transaction, as Qt's.
    m_transaction = m_attachment->startTransaction(&m_status->wrapper, 0, nullptr);
    if (m_status->failed()) {
        m_transaction = nullptr;
        return fail(QStringLiteral("begin transaction"));
    }
    return true;
}

bool BodyStoreAttachment::commit()
{
    if (!m_transaction)
        return true;
    m_transaction->commit(&m_status->wrapper);
    // After a failure m_transaction stays set, so that the caller can still roll it back.
    if (m_status->failed())
        return fail(QStringLiteral("commit"));
    m_transaction = nullptr;
    return true;
}

void BodyStoreAttachment::rollback()
{
    if (!m_transaction)
        return;
    m_transaction->rollback(&m_status->wrapper);
    if (m_status->failed()) {
        fail(QStringLiteral("rollback"));
        m_transaction->release();
    }
    m_transaction = nullptr;
}

BodyStoreAttachment::Prepared *BodyStoreAttachment::prepared(const QString &sql)
{
    // The exact SQL text is the key, so texts that differ only in a space are prepared separately.
    // Values belong in parameters, or the cache would grow with each new value.
    if (Prepared *known = m_statements.value(sql))
        return known;
    CheckStatusWrapper *st = &m_status->wrapper;
    auto *p = new Prepared;
    // Needs an attachment and an open transaction, which exec() has made sure of.
    p->statement = m_attachment->prepare(st, m_transaction, 0, sql.toUtf8().constData(),
                                         SQL_DIALECT_V6, IStatement::PREPARE_PREFETCH_METADATA);
    if (m_status->failed()) {
        p->statement = nullptr;
        fail(QStringLiteral("prepare"));
        release(p);
        return nullptr;
    }
    IMessageMetadata *declared = p->statement->getInputMetadata(st);
    // Each step below runs only while the status is clean, so one check at the end covers them
    // all. An entry is cached only when it is fully described.
    if (!m_status->failed()) {
        p->input = nullableInput(declared, st);
        declared->release();
    }
    if (!m_status->failed())
        p->output = p->statement->getOutputMetadata(st);
    if (!m_status->failed())
        p->query = p->statement->getType(st) == isc_info_sql_stmt_select;
    if (!m_status->failed())
        p->returns = !p->query && p->output->getCount(st) > 0;
    if (!m_status->failed()) {
        p->inBuffer.resize(p->input->getMessageLength(st));
        p->outBuffer.resize(p->output->getMessageLength(st));
    }
    if (m_status->failed()) {
        fail(QStringLiteral("describe"));
        release(p);
        return nullptr;
    }
    m_statements.insert(sql, p);
    return p;
}

bool BodyStoreAttachment::exec(const QString &sql, const QVariantList &values,
                               const RowHandler &rows, qint64 *affected)
{
    // Remember whether the transaction was begun here. If the caller began it, a failure is only
    // reported and the decision to roll back stays with the caller.
    const bool own = !m_transaction;
    if (own && !begin())
        return false;
    Prepared *p = prepared(sql);
    const bool ok = p && run(*p, values, rows, affected);
    if (!own)
        return ok;
    if (!ok) {
        // rollback() can set m_lastError through a failure of its own; the statement's error is
        // the one to report.
        const QString error = m_lastError;
        rollback();
        m_lastError = error;
        return false;
    }
    return commit();
}

namespace {

// Writes the bytes into a new BLOB of the transaction and hands back its id.
bool writeBlob(IAttachment *attachment, ITransaction *transaction, CheckStatusWrapper *st,
               const QByteArray &bytes, ISC_QUAD *id)
{
    IBlob *blob = attachment->createBlob(st, transaction, id, 0, nullptr);
    if (st->getState() & IStatus::STATE_ERRORS)
        return false;
    // 100000 bytes go out as segments of 65535 and 34465. An empty array writes no segment and
    // gives an empty BLOB, not NULL.
    for (qsizetype at = 0; at < bytes.size(); at += SegmentBytes) {
        const unsigned length = unsigned(std::min<qsizetype>(SegmentBytes, bytes.size() - at));
        blob->putSegment(st, length, bytes.constData() + at);
        if (st->getState() & IStatus::STATE_ERRORS) {
            blob->release();
            return false;
        }
    }
    blob->close(st);
    return !(st->getState() & IStatus::STATE_ERRORS);
}

bool readBlob(IAttachment *attachment, ITransaction *transaction, CheckStatusWrapper *st,
              ISC_QUAD *id, QByteArray *bytes)
{
    IBlob *blob = attachment->openBlob(st, transaction, id, 0, nullptr);
    if (st->getState() & IStatus::STATE_ERRORS)
        return false;
    char buffer[SegmentBytes];
    for (;;) {
        unsigned got = 0;
        const int state = blob->getSegment(st, sizeof buffer, buffer, &got);
        // RESULT_SEGMENT means that the segment did not fit and its rest comes with the next call,
        // so its bytes count as well. The end of the BLOB and an error both leave the loop; the
        // status tells them apart afterwards.
        if (state != IStatus::RESULT_OK && state != IStatus::RESULT_SEGMENT)
            break;
        bytes->append(buffer, qsizetype(got));
    }
    if (st->getState() & IStatus::STATE_ERRORS) {
        blob->release();
        return false;
    }
    blob->close(st);
    return !(st->getState() & IStatus::STATE_ERRORS);
}

// Copies bytes instead of writing through a typed pointer, so the place in the buffer needs no
// particular alignment. False means that the type is none of the three integer types.
bool putInteger(unsigned type, unsigned char *at, qint64 value)
{
    if (type == SQL_INT64)
        std::memcpy(at, &value, sizeof value);
    else if (type == SQL_LONG) {
        const qint32 v = qint32(value);
        std::memcpy(at, &v, sizeof v);
    } else if (type == SQL_SHORT) {
        const qint16 v = qint16(value);
        std::memcpy(at, &v, sizeof v);
    } else
        return false;
    return true;
}

// A type other than the first two is read as 16 bits, so callers must pass only the three integer
// types, as readColumn() does.
QVariant getInteger(unsigned type, const unsigned char *at)
{
    if (type == SQL_INT64) {
        qint64 v;
        std::memcpy(&v, at, sizeof v);
        return QVariant(v);
    }
    if (type == SQL_LONG) {
        qint32 v;
        std::memcpy(&v, at, sizeof v);
        return QVariant(qint64(v));
    }
    qint16 v;
    std::memcpy(&v, at, sizeof v);
    return QVariant(qint64(v));
}

} // namespace

bool BodyStoreAttachment::bindValues(Prepared &p, const QVariantList &values)
{
    CheckStatusWrapper *st = &m_status->wrapper;
    const unsigned count = p.input->getCount(st);
    // Checked before anything is written, as the loop below takes one value for each parameter.
    if (unsigned(values.size()) != count) {
        m_lastError = QStringLiteral("statement takes %1 values, %2 given")
                          .arg(count)
                          .arg(values.size());
        return false;
    }
    unsigned char *in = p.inBuffer.data();
    for (unsigned i = 0; i < count; ++i) {
        const QVariant &value = values.at(int(i));
        // The indicator is 16 bits wide, -1 for NULL and 0 for a value. For NULL the value's own
        // bytes are left as the last run had them, since they do not count.
        const qint16 isNull = value.isNull() ? -1 : 0;
        std::memcpy(in + p.input->getNullOffset(st, i), &isNull, sizeof isNull);
        if (!isNull && !bindValue(p, i, value))
            return false;
    }
    return true;
}

bool BodyStoreAttachment::bindValue(Prepared &p, unsigned i, const QVariant &value)
{
    CheckStatusWrapper *st = &m_status->wrapper;
    unsigned char *at = p.inBuffer.data() + p.input->getOffset(st, i);
    const unsigned type = baseType(p.input, st, i);
    // What is neither text nor BLOB must be an integer type; the value is converted with
    // toLongLong().
    if (type != SQL_BLOB && type != SQL_VARYING && type != SQL_TEXT) {
        if (putInteger(type, at, value.toLongLong()))
            return true;
        m_lastError = QStringLiteral("unsupported parameter type %1").arg(type);
        return false;
    }
    // A byte array is taken unchanged, any other value as its text in UTF-8.
    const QByteArray bytes = value.typeId() == QMetaType::QByteArray ? value.toByteArray()
                                                                     : value.toString().toUtf8();
    if (type == SQL_BLOB) {
        ISC_QUAD id;
        // The message holds only the BLOB's id, so the content is written first, in the same
        // transaction as the statement that will use it.
        if (!writeBlob(m_attachment, m_transaction, st, bytes, &id))
            return fail(QStringLiteral("write BLOB"));
        std::memcpy(at, &id, sizeof id);
        return true;
    }
    // The limit counts bytes, not characters: "é" takes two in UTF-8. Too long a value is refused,
    // not cut, and would otherwise run past its place in the buffer.
    const unsigned room = p.input->getLength(st, i);
    if (unsigned(bytes.size()) > room) {
        m_lastError = QStringLiteral("value %1 is longer than its column").arg(i + 1);
        return false;
    }
    if (type == SQL_TEXT) {
        // A fixed-length value is padded with blanks: "ab" for a length of 5 is followed by three
        // spaces.
        std::memset(at, ' ', room);
        std::memcpy(at, bytes.constData(), size_t(bytes.size()));
        return true;
    }
    // A varying value is a 16-bit length followed by its bytes, so "abc" takes 2 + 3 bytes.
    // readColumn() skips the same two bytes.
    const quint16 length = quint16(bytes.size());
    std::memcpy(at, &length, sizeof length);
    std::memcpy(at + sizeof length, bytes.constData(), size_t(bytes.size()));
    return true;
}

bool BodyStoreAttachment::readColumn(Prepared &p, unsigned c, QVariant *value)
{
    CheckStatusWrapper *st = &m_status->wrapper;
    const unsigned char *out = p.outBuffer.data();
    const unsigned char *at = out + p.output->getOffset(st, c);
    // The indicator is read first, because the value's bytes mean nothing when it is set.
    qint16 isNull;
    std::memcpy(&isNull, out + p.output->getNullOffset(st, c), sizeof isNull);
    const unsigned type = baseType(p.output, st, c);
    if (isNull) {
        *value = QVariant();
    } else if (type == SQL_VARYING) {
        quint16 length;
        std::memcpy(&length, at, sizeof length);
        *value = QString::fromUtf8(reinterpret_cast<const char *>(at + 2), length);
    } else if (type == SQL_TEXT) {
        *value = QString::fromUtf8(reinterpret_cast<const char *>(at), p.output->getLength(st, c));
    } else if (type == SQL_BLOB) {
        ISC_QUAD id;
        std::memcpy(&id, at, sizeof id);
        QByteArray bytes;
        // The row carries only the BLOB's id, so the content is read now, while the transaction
        // that delivered it is open.
        if (!readBlob(m_attachment, m_transaction, st, &id, &bytes))
            return fail(QStringLiteral("read BLOB"));
        *value = bytes;
    } else if (type == SQL_INT64 || type == SQL_LONG || type == SQL_SHORT) {
        *value = getInteger(type, at);
    } else {
        m_lastError = QStringLiteral("unsupported column type %1").arg(type);
        return false;
    }
    return true;
}

bool BodyStoreAttachment::readRow(Prepared &p, QVariantList *row)
{
    // The caller sizes the row to the number of output columns. The first column that cannot be
    // read ends the row, with the error already in m_lastError.
    for (unsigned c = 0; c < unsigned(row->size()); ++c) {
        if (!readColumn(p, c, &(*row)[c]))
            return false;
    }
    return true;
}

bool BodyStoreAttachment::fetchRows(Prepared &p, const RowHandler &rows)
{
    CheckStatusWrapper *st = &m_status->wrapper;
    IResultSet *cursor
        = p.statement->openCursor(st, m_transaction, p.input, p.inBuffer.data(), p.output, 0);
    if (m_status->failed())
        return fail(QStringLiteral("open cursor"));
    bool ok = true;
    // One list serves all rows and is overwritten by each fetch, so a handler must copy what it
    // wants to keep.
    QVariantList row(qsizetype(p.output->getCount(st)));
    while (ok && cursor->fetchNext(st, p.outBuffer.data()) == IStatus::RESULT_OK) {
        ok = readRow(p, &row);
        // A handler that returns false ends the walk early; this is not an error, and the cursor
        // is closed as usual.
        if (ok && rows && !rows(row))
            break;
    }
    // The end of the rows and a failed fetch leave the loop alike, so the status decides. If ok is
    // already false, the row reader has set the error text and it is kept.
    if (ok && m_status->failed())
        ok = fail(QStringLiteral("fetch"));
    if (!ok) {
        cursor->release();
        return false;
    }
    cursor->close(st);
    return !m_status->failed() || fail(QStringLiteral("close cursor"));
}

bool BodyStoreAttachment::run(Prepared &p, const QVariantList &values, const RowHandler &rows,
                              qint64 *affected)
{
    if (!bindValues(p, values))
        return false;
    // A query takes the cursor path and leaves affected untouched.
    if (p.query)
        return fetchRows(p, rows);
    CheckStatusWrapper *st = &m_status->wrapper;
    // The output buffer is passed only for a statement that returns values; they are in it when
    // the call comes back.
    p.statement->execute(st, m_transaction, p.input, p.inBuffer.data(),
                         p.returns ? p.output : nullptr, p.returns ? p.outBuffer.data() : nullptr);
    if (m_status->failed())
        return fail(QStringLiteral("execute"));
    if (affected)
        *affected = qint64(p.statement->getAffectedRecords(st));
    if (m_status->failed())
        return fail(QStringLiteral("count rows"));
    if (!p.returns)
        return true;
    QVariantList returned(qsizetype(p.output->getCount(st)));
    if (!readRow(p, &returned))
        return false;
    // There is just one row, so the handler's answer has nothing to stop and is ignored.
    if (rows)
        rows(returned);
    return true;
}
