#include "rules/pathwildcard.h"

#include <QtTest>

class TestPathWildcard : public QObject
{
    Q_OBJECT

private slots:
    void matching_data();
    void matching();
    void patternsThatMatchNothing_data();
    void patternsThatMatchNothing();
};

void TestPathWildcard::matching_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("expected");

    const auto row = [](const char *name, const char *pattern, const char *value, bool expected) {
        QTest::newRow(name) << QString::fromUtf8(pattern) << QString::fromUtf8(value) << expected;
    };
    row("subdomain", "*.shop.test", "a.shop.test", true);
    row("deeper subdomain", "*.shop.test", "a.b.shop.test", true);
    row("no shorthand here", "*.shop.test", "shop.test", false);
    row("star before the name", "*shop.test", "badshop.test", true);
    row("lower pattern, upper value", "shop.test", "SHOP.TEST", true);
    row("upper pattern, lower value", "SHOP.Test", "shop.test", true);
    row("non-ASCII case", "ÄPFEL.test", "äpfel.TEST", true);
    row("full stop is literal", "shop.test", "shopXtest", false);
    row("anchored at the end", "shop.test", "shop.test.evil", false);
    row("anchored at the start", "shop.test", "www.shop.test", false);
    row("star may be empty", "a*c", "ac", true);
    row("star stops at slash", "a*c", "ab/c", false);
    row("star stops at backslash", "a*c", "ab\\c", false);
    row("question mark is one character", "a?c", "abc", true);
    row("question mark is not none", "a?c", "ac", false);
    row("question mark is not two", "a?c", "abbc", false);
    row("question mark is one code point", "a?c", "a😀c", true);
    row("question mark is no slash", "a?c", "a/c", false);
    row("question mark is no backslash", "a?c", "a\\c", false);
    row("slash matches backslash", "a/b", "a\\b", true);
    row("backslash matches slash", "a\\b", "a/b", true);
    row("slash matches slash", "a/b", "a/b", true);
    row("backslash escapes nothing", "a\\*", "a\\xyz", true);
    row("backslash before star is a separator", "a\\*", "a*", false);
    row("set member", "[abc]x", "bx", true);
    row("set non-member", "[abc]x", "dx", false);
    row("set is one character", "[abc]x", "abx", false);
    row("range", "[a-c]x", "bx", true);
    row("range ignores case", "[a-c]x", "Bx", true);
    row("outside the range", "[a-c]x", "dx", false);
    row("negated set, outside", "[!a-c]x", "dx", true);
    row("negated set, inside", "[!a-c]x", "ax", false);
    row("negated set is no slash", "[!a-c]x", "/x", false);
    row("negated set is no backslash", "[!a-c]x", "\\x", false);
    row("negated set starting with a hyphen", "[!-a]x", "bx", true);
    row("negated set holding a hyphen", "[!-a]x", "-x", false);
    row("bracket first in a set", "[]a]x", "]x", true);
    row("bracket first in a negated set", "[!]]x", "]x", false);
    row("negated bracket set, other", "[!]]x", "ax", true);
    row("trailing hyphen is literal", "[a-]x", "-x", true);
    row("caret in a set is literal", "[^a]x", "^x", true);
    row("caret in a set negates nothing", "[^a]x", "bx", false);
    row("exclamation mark outside a set", "a!b", "a!b", true);
    row("plus is literal", "a+b", "a+b", true);
    row("plus repeats nothing", "a+b", "aab", false);
    row("parentheses are literal", "(x)", "(x)", true);
    row("braces are literal", "a{2}", "a{2}", true);
    row("braces count nothing", "a{2}", "aa", false);
    row("bar is literal", "a|b", "a|b", true);
    row("bar offers no choice", "a|b", "a", false);
    row("dollar and caret are literal", "^a$", "^a$", true);
    row("star over everything without separators", "*", "shop.test", true);
    row("star over the empty text", "*", "", true);
    row("empty pattern, empty text", "", "", true);
    row("empty pattern, some text", "", "a", false);
}

void TestPathWildcard::matching()
{
    QFETCH(QString, pattern);
    QFETCH(QString, value);
    QFETCH(bool, expected);

    const PathWildcard wildcard(pattern);
    QVERIFY(wildcard.isValid());
    QCOMPARE(wildcard.matches(value), expected);
}

void TestPathWildcard::patternsThatMatchNothing_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("value");

    QTest::newRow("unclosed set") << "[abc"
                                  << "[abc";
    QTest::newRow("unclosed negated set") << "a[!b"
                                          << "a[!b";
    QTest::newRow("reversed range") << "[z-a]"
                                    << "m";
    QTest::newRow("slash in a set") << "a[/]b"
                                    << "a/b";
    QTest::newRow("backslash in a set") << "a[\\]b"
                                        << "a\\b";
    QTest::newRow("slash in a negated set") << "a[!/]b"
                                            << "axb";
}

void TestPathWildcard::patternsThatMatchNothing()
{
    QFETCH(QString, pattern);
    QFETCH(QString, value);

    const PathWildcard wildcard(pattern);
    QVERIFY(!wildcard.isValid());
    QVERIFY(!wildcard.matches(value));
    QVERIFY(!wildcard.matches(QString()));
}

QTEST_GUILESS_MAIN(TestPathWildcard)
#include "tst_pathwildcard.moc"
