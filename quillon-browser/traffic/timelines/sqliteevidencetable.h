#pragma once

#include <QLatin1String>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstddef>

// A column of an evidence table: its name and declaration, the JSON object its value is
// read from, that object's member and the rule that converts it. Source and Rule are the
// timeline's own enumerations.
template <typename Source, typename Rule>
struct SqliteEvidenceColumn
{
    const char *name;
    const char *declaration;
    Source source;
    const char *key;
    Rule rule;
};

// One table of an evidence artifact, made from its column list in table order: the CREATE
// statement, the insert with one positional placeholder per column and the binding of one
// row to it. Pure; any thread.
template <typename Column>
class SqliteEvidenceTable
{
public:
    // constraints: the table constraints that follow the column definitions.
    template <std::size_t Count>
    constexpr SqliteEvidenceTable(const char *name, const Column (&columns)[Count],
                                  const char *constraints)
        : m_name(name)
        , m_begin(columns)
        , m_end(columns + Count)
        , m_constraints(constraints)
    {
    }

    QString createStatement() const
    {
        QStringList definitions;
        for (const Column *column = m_begin; column != m_end; ++column)
            definitions << QStringLiteral("%1 %2").arg(QLatin1String(column->name),
                                                       QLatin1String(column->declaration));
        definitions << QLatin1String(m_constraints);
        return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
            .arg(QLatin1String(m_name), definitions.join(QStringLiteral(", ")));
    }

    QString insertStatement() const
    {
        QStringList names;
        QStringList placeholders;
        for (const Column *column = m_begin; column != m_end; ++column) {
            names << QLatin1String(column->name);
            placeholders << QStringLiteral("?");
        }
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(QLatin1String(m_name), names.join(QStringLiteral(", ")),
                 placeholders.join(QStringLiteral(", ")));
    }

    // valueOf(column) answers the column's value (a QVariant) for the row bound.
    template <typename ValueOf>
    void bind(QSqlQuery &insert, ValueOf valueOf) const
    {
        int position = 0;
        for (const Column *column = m_begin; column != m_end; ++column)
            insert.bindValue(position++, valueOf(*column));
    }

private:
    const char *m_name;
    const Column *m_begin;
    const Column *m_end;
    const char *m_constraints;
};
