/*
 * Turns a rule evaluation into one string, whether it returned a value or threw, so that a test
 * table can compare both kinds of outcome with a plain QCOMPARE. The column, row and check
 * functions share the names and types of the three columns and have to be changed together.
 */
#include "jsonlogicoutcome.h"

#include "jsonlogic/jsonlogic.h"
#include "jsonlogic/rulenestingexception.h"

#include <QTest>

#include <functional>
#include <stdexcept>

namespace {

QString failure(const char *type, const std::exception &error)
{
    return QString::fromLatin1(type) + QLatin1String(": ") + QString::fromUtf8(error.what());
}

}

nlohmann::json parseJson(const QByteArray &text)
{
    // Passing both ends of the text reads it whole, embedded zero bytes included. The null is the
    // unused parser callback.
    return nlohmann::json::parse(text.constData(), text.constData() + text.size(), nullptr, true,
                                 false);
}

QString jsonLogicOutcome(const nlohmann::json &rule, const nlohmann::json &data)
{
    // Clauses are tried from the top, so std::exception must stay last or it would hide the names
    // of the others. dump() is inside the try as well, since it throws on strings that are not
    // valid UTF-8.
    try {
        return QString::fromStdString(
            json_logic::JsonLogic::GetInstance()->apply(rule, data).dump());
    } catch (const json_logic::RuleNestingException &error) {
        return failure("RuleNestingException", error);
    } catch (const json_logic::JsonLogicException &error) {
        return failure("JsonLogicException", error);
    } catch (const nlohmann::json::exception &error) {
        return failure("json::exception", error);
    } catch (const std::invalid_argument &error) {
        return failure("std::invalid_argument", error);
    } catch (const std::out_of_range &error) {
        return failure("std::out_of_range", error);
    } catch (const std::bad_function_call &error) {
        return failure("std::bad_function_call", error);
    } catch (const std::exception &error) {
        return failure("std::exception", error);
    }
}

QString jsonLogicOutcome(const QByteArray &rule, const QByteArray &data)
{
    // Parsing happens outside the try above: malformed JSON throws to the caller instead of
    // becoming an outcome.
    return jsonLogicOutcome(parseJson(rule), parseJson(data));
}

void addJsonLogicColumns()
{
    QTest::addColumn<QByteArray>("rule");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("expected");
}

void addJsonLogicRow(const char *name, const char *rule, const char *data, const char *expected)
{
    QTest::newRow(name) << QByteArray(rule) << QByteArray(data) << QString::fromUtf8(expected);
}

void compareJsonLogicRow()
{
    QFETCH(QByteArray, rule);
    QFETCH(QByteArray, data);
    QFETCH(QString, expected);

    QCOMPARE(jsonLogicOutcome(rule, data), expected);
}
