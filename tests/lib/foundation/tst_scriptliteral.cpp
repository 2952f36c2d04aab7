/*
 * Feeds the source text built by ScriptLiteral to a real QJSEngine and compares what the script
 * yields with the input. The string and quoted-content forms share one table of awkward texts,
 * while the regular expression is judged by its flags and by what it matches. The raw source of
 * the string form is checked as well, because a literal can evaluate correctly and still end the
 * script element around it.
 */
#include "foundation/scriptliteral.h"

#include <QJSEngine>
#include <QTest>

// What a script makes of the literals: the text itself, whatever it holds, and
// nothing that ends the script element the source may sit in.
class tst_ScriptLiteral : public QObject
{
    Q_OBJECT

private slots:
    void literalsReadBackAsTheText_data();
    void literalsReadBackAsTheText();
    void regExpKeepsThePattern();
};

void tst_ScriptLiteral::literalsReadBackAsTheText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QStringLiteral("View more");
    QTest::newRow("quotes") << QStringLiteral("say \"hi\" it's");
    // The text ends in a backslash, which would escape the closing quote if it were left as it is.
    QTest::newRow("backslashes before quotes") << QStringLiteral("a\\'b\\\"c\\");
    QTest::newRow("line ends") << QStringLiteral("a\nb\r\nc");
    QTest::newRow("line separators") << QStringLiteral("a\u2028b\u2029c");
    QTest::newRow("script end tag") << QStringLiteral("</script><script>x=1</script>");
    QTest::newRow("slash and regex closers") << QStringLiteral(")/gi; x = 1; //");
    QTest::newRow("control characters") << QString::fromUtf16(u"\u0000\u0001\u001f");
}

void tst_ScriptLiteral::literalsReadBackAsTheText()
{
    QFETCH(QString, text);
    QJSEngine engine;
    const QString literal = ScriptLiteral::string(text);
    QVERIFY(!literal.contains(QLatin1String("</")));
    QVERIFY(!literal.contains(QChar(0x2028)) && !literal.contains(QChar(0x2029)));
    QCOMPARE(engine.evaluate(literal).toString(), text);
    // The same content has to fit between either kind of quote, so both kinds must be escaped in
    // it.
    const QString content = ScriptLiteral::quotedContent(text);
    QCOMPARE(engine.evaluate(QLatin1Char('\'') + content + QLatin1Char('\'')).toString(), text);
    QCOMPARE(engine.evaluate(QLatin1Char('"') + content + QLatin1Char('"')).toString(), text);
}

void tst_ScriptLiteral::regExpKeepsThePattern()
{
    QJSEngine engine;
    const QString expression = ScriptLiteral::regExp(
        QStringLiteral("^(a/b|View \\d+ replies|</script>)$"), QStringLiteral("gi"));
    QCOMPARE(engine.evaluate(expression + QLatin1String(".flags")).toString(), QStringLiteral("gi"));
    // The second text matches only through the i flag. A fresh literal for each evaluation keeps
    // the lastIndex of the g flag at 0.
    for (const char *text : {"a/b", "view 12 REPLIES", "</script>"})
        QVERIFY2(engine.evaluate(expression + QLatin1String(".test('%1')").arg(QLatin1String(text)))
                     .toBool(),
                 text);
    QVERIFY(!engine.evaluate(expression + QLatin1String(".test('ab')")).toBool());
}

QTEST_GUILESS_MAIN(tst_ScriptLiteral)
#include "tst_scriptliteral.moc"
