/*
 * Builds one SELECT from an index definition and uses it both to walk the whole relation and to
 * fetch a single row, so a full build and a later update index a row's text in the same form. The
 * text arrives as a blob id, whose content is then read through the same session.
 */
#include "relationrows.h"

#include "sqlsession.h"

namespace {

using Status = ::Firebird::ThrowStatusWrapper;

FB_MESSAGE(TextRow, Status, (FB_BIGINT, id)(FB_BLOB, text));

} // namespace

RelationRows::RelationRows(SqlSession &session, const IndexDefinition &index)
    : m_session(session)
    , m_index(index)
{
}

// Doubles inner quotes, so a"b becomes "a""b" and the name cannot end early.
std::string RelationRows::quoted(const std::string &identifier)
{
    std::string result = "\"";
    for (const char c : identifier) {
        if (c == '"')
            result += '"';
        result += c;
    }
    return result + '"';
}

std::string RelationRows::selectText() const
{
    std::string text;
    for (const std::string &field : m_index.fields) {
        if (!text.empty())
            text += " || ASCII_CHAR(10) || ";
        // Without COALESCE a single NULL field would make the whole concatenation NULL.
        text += "COALESCE(CAST(" + quoted(field)
                + " AS BLOB SUB_TYPE TEXT CHARACTER SET UTF8), '')";
    }
    if (text.empty())
        text = "CAST('' AS BLOB SUB_TYPE TEXT CHARACTER SET UTF8)";
    return "SELECT CAST(\"ID\" AS BIGINT), " + text + " FROM " + quoted(m_index.relation);
}

void RelationRows::forEach(
    const std::function<void(std::int64_t id, const std::string &text)> &visit)
{
    TextRow row(m_session.status(), m_session.master());
    SqlSession::Cursor cursor = m_session.open(selectText(), nullptr, nullptr, row.getMetadata());
    while (cursor.next(row.getData()))
        visit(row->id, row->textNull ? std::string() : m_session.readBlob(row->text));
}

std::optional<std::string> RelationRows::text(std::int64_t id)
{
    FB_MESSAGE(Input, Status, (FB_BIGINT, id)) input(m_session.status(), m_session.master());
    // Zeroes the message, its NULL indicator included, so the id set next counts as a value.
    input.clear();
    input->id = id;
    TextRow row(m_session.status(), m_session.master());
    SqlSession::Cursor cursor = m_session.open(selectText() + " WHERE \"ID\" = ?",
                                               input.getMetadata(), input.getData(),
                                               row.getMetadata());
    // No row tells the caller to remove the document; a row whose text is NULL gives an empty
    // string instead and stays indexed.
    if (!cursor.next(row.getData()))
        return std::nullopt;
    return row->textNull ? std::string() : m_session.readBlob(row->text);
}
