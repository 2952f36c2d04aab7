/*
 * Reads and writes the index tables through messages whose fields are matched to a statement's
 * parameters and columns by position. The lookups share select(), which collects the declarations
 * first and then reads the field names of each with a further statement. The change queue is read
 * in log order and emptied one entry at a time, so a caller can delete just what it has handled.
 * The session is held by reference and must outlive the catalogue.
 */
#include "indexcatalogue.h"

#include "fulltexterror.h"
#include "sqlsession.h"

namespace {

using Status = ::Firebird::ThrowStatusWrapper;

FB_MESSAGE(NameInput, Status, (FB_INTL_VARCHAR(252, Utf8CharSet), name));

void setText(::Firebird::FbVarChar<252> &field, const std::string &text)
{
    // The limit counts bytes, not characters: 126 letters of two bytes each fill the field. A
    // longer name is refused instead of being cut, since a cut name could match another index.
    if (text.size() > sizeof field.str)
        throw FulltextError("Full-text name too long: " + text);
    field.length = static_cast<ISC_USHORT>(text.size());
    text.copy(field.str, text.size());
}

std::string textOf(const ::Firebird::FbVarChar<252> &field)
{
    // The field has no terminating zero to rely on; its length tells where the text ends.
    return std::string(field.str, field.length);
}

} // namespace

IndexCatalogue::IndexCatalogue(SqlSession &session)
    : m_session(session)
{
}

std::optional<IndexDefinition> IndexCatalogue::find(const std::string &indexName)
{
    std::vector<IndexDefinition> found = select(" WHERE FTS$INDEX_NAME = ?", indexName);
    if (found.empty())
        return std::nullopt;
    return found.front();
}

IndexDefinition IndexCatalogue::get(const std::string &indexName)
{
    std::optional<IndexDefinition> found = find(indexName);
    if (!found)
        throw FulltextError("Unknown full-text index: " + indexName);
    return *found;
}

std::vector<IndexDefinition> IndexCatalogue::all()
{
    // An empty condition makes select() pass no parameters, so the empty name is not used as a
    // filter.
    return select(std::string(), std::string());
}

// A non-empty where must hold exactly one "?", which receives indexName, and start with a space,
// as it is appended directly to the table name.
std::vector<IndexDefinition> IndexCatalogue::select(const std::string &where,
                                                    const std::string &indexName)
{
    FB_MESSAGE(Row, Status,
               (FB_INTL_VARCHAR(252, Utf8CharSet),
                name)(FB_INTL_VARCHAR(252, Utf8CharSet),
                      relation)(FB_INTL_VARCHAR(252, Utf8CharSet), key)(FB_BIGINT, generation))
    row(m_session.status(), m_session.master());
    NameInput input(m_session.status(), m_session.master());
    input.clear();
    setText(input->name, indexName);
    SqlSession::Cursor cursor =
        m_session.open("SELECT FTS$INDEX_NAME, FTS$RELATION_NAME, FTS$INDEX_KEY, FTS$GENERATION "
                       "FROM FTS$INDICES"
                           + where + " ORDER BY FTS$INDEX_NAME",
                       where.empty() ? nullptr : input.getMetadata(),
                       where.empty() ? nullptr : input.getData(), row.getMetadata());
    std::vector<IndexDefinition> result;
    // The same row buffer is refilled by each fetch, so the texts are copied out before the next
    // one. The fields stay empty until the loop below.
    while (cursor.next(row.getData()))
        result.push_back(
            {textOf(row->name), textOf(row->relation), textOf(row->key), row->generation, {}});
    for (IndexDefinition &definition : result)
        definition.fields = fieldsOf(definition.name);
    return result;
}

std::vector<std::string> IndexCatalogue::fieldsOf(const std::string &indexName)
{
    FB_MESSAGE(Row, Status, (FB_INTL_VARCHAR(252, Utf8CharSet), field))
    row(m_session.status(), m_session.master());
    NameInput input(m_session.status(), m_session.master());
    input.clear();
    setText(input->name, indexName);
    SqlSession::Cursor cursor =
        m_session.open("SELECT FTS$FIELD_NAME FROM FTS$INDEX_SEGMENTS WHERE FTS$INDEX_NAME = ? "
                       "ORDER BY FTS$FIELD_NAME",
                       input.getMetadata(), input.getData(), row.getMetadata());
    std::vector<std::string> fields;
    while (cursor.next(row.getData()))
        fields.push_back(textOf(row->field));
    return fields;
}

void IndexCatalogue::setGeneration(const std::string &indexName, std::int64_t generation)
{
    // The order of the message fields must follow the question marks of the statement: generation
    // first, then name.
    FB_MESSAGE(Input, Status, (FB_BIGINT, generation)(FB_INTL_VARCHAR(252, Utf8CharSet), name))
    input(m_session.status(), m_session.master());
    input.clear();
    input->generation = generation;
    setText(input->name, indexName);
    m_session.execute("UPDATE FTS$INDICES SET FTS$GENERATION = ? WHERE FTS$INDEX_NAME = ?",
                      input.getMetadata(), input.getData());
}

std::vector<LoggedChange> IndexCatalogue::changes()
{
    FB_MESSAGE(Row, Status,
               (FB_BIGINT, logId)(FB_INTL_VARCHAR(252, Utf8CharSet), relation)(FB_BIGINT, rowId))
    row(m_session.status(), m_session.master());
    // Ordering by log id gives the changes in ascending order of their ids. One row can appear
    // several times, as duplicates are not merged here.
    SqlSession::Cursor cursor =
        m_session.open("SELECT FTS$LOG_ID, FTS$RELATION_NAME, FTS$REC_ID FROM FTS$LOG "
                       "ORDER BY FTS$LOG_ID",
                       nullptr, nullptr, row.getMetadata());
    std::vector<LoggedChange> result;
    while (cursor.next(row.getData()))
        result.push_back({row->logId, textOf(row->relation), row->rowId});
    return result;
}

void IndexCatalogue::removeChange(std::int64_t logId)
{
    FB_MESSAGE(Input, Status, (FB_BIGINT, logId)) input(m_session.status(), m_session.master());
    input.clear();
    input->logId = logId;
    // Deleting by id leaves other entries for the same row in the queue.
    m_session.execute("DELETE FROM FTS$LOG WHERE FTS$LOG_ID = ?", input.getMetadata(),
                      input.getData());
}
