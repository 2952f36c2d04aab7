/*
 * Pins down how a MIME type, a URL and a body text are turned into what a user sees or saves:
 * whether a type counts as text, its charset, a file extension and name, and a bounded preview.
 * Each rule is a pair of a data function and a test that feeds its rows to one free function and
 * compares the result. No state is shared, so rows can be added or run alone. Order matters inside
 * several rules, and the rows are chosen so that doing the steps in another order gives a
 * different answer.
 */
#include "traffic/har/harresponsetext.h"

#include <QTest>

// The text rules of the raw response view, case by case.
class tst_HarResponseText : public QObject
{
    Q_OBJECT

private slots:
    void textualTypes_data();
    void textualTypes();
    void charsets_data();
    void charsets();
    void extensions_data();
    void extensions();
    void suggestedNames_data();
    void suggestedNames();
    void sanitisedPreview_data();
    void sanitisedPreview();
    void binaryPreviewFitsTheLimit_data();
    void binaryPreviewFitsTheLimit();
};

// The decision rests on the media type alone, after trimming, lowering its case and dropping
// parameters. The suffixes +json and +xml make a type textual whatever stands before the slash,
// which is why the SVG row is true and the PNG row false.
void tst_HarResponseText::textualTypes_data()
{
    QTest::addColumn<QString>("mimeType");
    QTest::addColumn<bool>("textual");
    QTest::newRow("html with charset") << "Text/HTML; charset=utf-8" << true;
    QTest::newRow("json") << "application/json" << true;
    QTest::newRow("vendor json") << "application/vnd.api+json" << true;
    QTest::newRow("atom") << " application/atom+xml " << true;
    QTest::newRow("javascript") << "application/x-javascript" << true;
    QTest::newRow("form") << "application/x-www-form-urlencoded" << true;
    QTest::newRow("graphql") << "application/graphql" << true;
    QTest::newRow("yaml") << "application/x-yaml" << true;
    QTest::newRow("svg") << "image/svg+xml" << true;
    QTest::newRow("png") << "image/png" << false;
    QTest::newRow("octet stream") << "application/octet-stream" << false;
    QTest::newRow("empty") << "" << false;
    // The suffix stands in a parameter here; a plain search through the whole string would wrongly
    // find it.
    QTest::newRow("json as a parameter only") << "application/octet-stream; x=+json" << false;
}

void tst_HarResponseText::textualTypes()
{
    QFETCH(QString, mimeType);
    QFETCH(bool, textual);
    QCOMPARE(isTextualMimeType(mimeType), textual);
}

// An empty result means that no charset is named. The value keeps its own case, as the first two
// rows show, while the parameter name is matched in any case.
void tst_HarResponseText::charsets_data()
{
    QTest::addColumn<QString>("mimeType");
    QTest::addColumn<QString>("charset");
    QTest::newRow("plain") << "text/html; charset=ISO-8859-1" << "ISO-8859-1";
    QTest::newRow("double quotes") << "text/html; charset=\"iso-8859-1\"" << "iso-8859-1";
    // The pair of quotes goes first and the blanks inside it after that; trimming once before
    // unquoting would leave the blanks in the result.
    QTest::newRow("single quotes") << "text/html; charset=' koi8-r '" << "koi8-r";
    QTest::newRow("name in another case, blanks") << "text/plain ;  CharSet = utf-8 "
                                                  << "utf-8";
    QTest::newRow("first one wins") << "text/plain; charset=a; charset=b" << "a";
    QTest::newRow("other parameters first") << "text/plain; format=flowed; charset=b" << "b";
    // The part before the first semicolon is the media type even if it looks like a parameter, so
    // nothing is found here.
    QTest::newRow("media type is never a parameter") << "charset=x" << "";
    QTest::newRow("none") << "text/plain" << "";
    QTest::newRow("no name before equals") << "text/plain; =utf-8" << "";
    // A single quote character is no pair, so it stays as the value instead of being stripped to
    // nothing.
    QTest::newRow("one quote is kept") << "text/plain; charset=\"" << "\"";
    QTest::newRow("control character") << QStringLiteral("text/plain; charset=a\u0001b")
                                       << QStringLiteral("a\uFFFDb");
    // 300 characters are cut to 255 and an ellipsis is added, 256 in all, so a reader can tell
    // that the value was cut.
    QTest::newRow("long value") << "text/plain; charset=" + QString(300, QLatin1Char('x'))
                                << QString(255, QLatin1Char('x')) + QChar(0x2026);
}

void tst_HarResponseText::charsets()
{
    QFETCH(QString, mimeType);
    QFETCH(QString, charset);
    QCOMPARE(charsetFromMimeType(mimeType), charset);
}

// Exact types win over families. SVG gives svg although it ends in +xml, and HTML gives html
// although it is a text type; txt is left for the remaining text types and bin for everything
// else, the empty type included.
void tst_HarResponseText::extensions_data()
{
    QTest::addColumn<QString>("mimeType");
    QTest::addColumn<QString>("extension");
    QTest::newRow("html") << "text/html; charset=utf-8" << "html";
    QTest::newRow("json") << "application/json" << "json";
    QTest::newRow("problem json") << "application/problem+json" << "json";
    QTest::newRow("svg") << "IMAGE/SVG+XML" << "svg";
    QTest::newRow("other xml") << "application/rss+xml" << "xml";
    QTest::newRow("text xml") << "text/xml" << "xml";
    QTest::newRow("text javascript") << "text/javascript" << "js";
    QTest::newRow("css") << "text/css" << "css";
    QTest::newRow("png") << "image/png" << "png";
    QTest::newRow("jpeg") << "image/jpeg" << "jpg";
    QTest::newRow("gif") << "image/gif" << "gif";
    QTest::newRow("webp") << "image/webp" << "webp";
    QTest::newRow("pdf") << "application/pdf" << "pdf";
    QTest::newRow("other text") << "text/csv" << "txt";
    QTest::newRow("unknown") << "application/x-thing" << "bin";
    QTest::newRow("empty") << "" << "bin";
}

void tst_HarResponseText::extensions()
{
    QFETCH(QString, mimeType);
    QFETCH(QString, extension);
    QCOMPARE(extensionForMimeType(mimeType), extension);
}

// The name comes from the last path segment, percent-decoded. An extension found there is kept;
// the one derived from the type is added when there is none.
void tst_HarResponseText::suggestedNames_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("mimeType");
    QTest::addColumn<bool>("capturedPrefix");
    QTest::addColumn<QString>("name");
    QTest::newRow("folder url") << "https://example.test/a/" << "text/html" << false
                                << "response-body.html";
    // Windows reserves device names such as CON and LPT1 even with an extension, so an underscore
    // is put in front. The next rows show that case does not matter and that COM0 is not counted
    // among them.
    QTest::newRow("reserved name") << "https://example.test/con.txt" << "text/plain" << false
                                   << "_con.txt";
    QTest::newRow("reserved port name") << "https://example.test/LPT1" << "application/x-q"
                                        << false << "_LPT1.bin";
    QTest::newRow("COM0 is allowed") << "https://example.test/COM0" << "" << false << "COM0.bin";
    // The escape is decoded after the URL has been split, so the question mark belongs to the name
    // and does not start a query. As a character that file names cannot hold everywhere, it then
    // becomes an underscore.
    QTest::newRow("encoded question mark") << "https://example.test/a%3Fb.js"
                                           << "text/javascript" << false << "a_b.js";
    QTest::newRow("encoded bidi and angle") << "https://example.test/a%E2%80%AEb%3C.txt" << ""
                                            << false << "a_b_.txt";
    // 26 letters are too many to be taken for an extension, so the type still adds its own.
    QTest::newRow("long extension stays in the base")
        << "https://example.test/file.abcdefghijklmnopqrstuvwxyz" << "image/png" << false
        << "file.abcdefghijklmnopqrstuvwxyz.png";
    QTest::newRow("captured prefix") << "https://example.test/img/logo.png?x=1" << "image/png"
                                     << true << "logo.png.captured-prefix";
    // Decodes to "name. ..", and the whole tail of dots and blanks is dropped before the extension
    // is added; otherwise the result would be "name. ...css".
    QTest::newRow("trailing dots and blanks") << "https://example.test/name.%20.." << "text/css"
                                              << false << "name.css";
    QTest::newRow("leading dot is no extension") << "https://example.test/.htaccess"
                                                 << "text/plain" << false << ".htaccess.txt";
    QTest::newRow("not a url") << "" << "application/json" << false << "response-body.json";
    // The cut is made in the base: 159 letters, 5 characters of ".html" and 16 of
    // ".captured-prefix" make exactly 180. Cutting the finished name instead would lose the marker
    // that the body is incomplete.
    QTest::newRow("long name is cut")
        << "https://example.test/" + QString(300, QLatin1Char('n')) + ".html" << "" << true
        << QString(180 - 5 - 16, QLatin1Char('n')) + ".html.captured-prefix";
}

void tst_HarResponseText::suggestedNames()
{
    QFETCH(QString, url);
    QFETCH(QString, mimeType);
    QFETCH(bool, capturedPrefix);
    QFETCH(QString, name);
    const QString suggested = suggestedResponseFileName(url, mimeType, capturedPrefix);
    QCOMPARE(suggested, name);
    QVERIFY(suggested.size() <= 180);
}

// Tab, line feed and carriage return pass. Other control characters and the invisible direction
// marks are each replaced by one U+FFFD, so the text keeps its length and the reader sees that
// something stood there.
void tst_HarResponseText::sanitisedPreview_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("truncated");
    QTest::newRow("layout kept") << "a\tb\nc\r\n" << "a\tb\nc\r\n" << false;
    // The length is passed because the text contains a NUL, at which a length-less conversion
    // would stop.
    QTest::newRow("nul and delete") << QString::fromUtf16(u"a\u0000b\u007f", 4)
                                    << QStringLiteral("a\uFFFDb\uFFFD") << false;
    QTest::newRow("bidi overrides") << QStringLiteral("x\u202Ey\u2066\u061C\u200F")
                                    << QStringLiteral("x\uFFFDy\uFFFD\uFFFD\uFFFD") << false;
    QTest::newRow("at the limit") << QString(131072, QLatin1Char('a'))
                                  << QString(131072, QLatin1Char('a')) << false;
    // The limit is 131072 UTF-16 units. One unit more sets the flag, while a text of exactly the
    // limit is whole and must not be reported as cut.
    QTest::newRow("over the limit") << QString(131073, QLatin1Char('a'))
                                    << QString(131072, QLatin1Char('a')) << true;
}

void tst_HarResponseText::sanitisedPreview()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(bool, truncated);
    bool cut = false;
    QCOMPARE(sanitizePreviewText(text, &cut), shown);
    QCOMPARE(cut, truncated);
}

void tst_HarResponseText::binaryPreviewFitsTheLimit_data()
{
    QTest::addColumn<QString>("mimeType");
    QTest::addColumn<QString>("header");
    QTest::addColumn<int>("base64Length");
    QTest::addColumn<bool>("truncated");
    const QString typed = QStringLiteral("[Binary response body (image/png); base64 preview]\n");
    const QString untyped = QStringLiteral("[Binary response body; base64 preview]\n");
    QTest::newRow("short") << "image/png" << typed << 8 << false;
    // The header counts towards the limit. It is 51 characters long for image/png, which leaves
    // 131021 for the base64 text; the next row has 131022, loses one character and sets the flag.
    QTest::newRow("exactly filling") << "image/png" << typed << int(131072 - typed.size())
                                     << false;
    QTest::newRow("one over") << "image/png" << typed << int(131072 - typed.size() + 1) << true;
    // A blank type is treated as missing, so the header has no empty parentheses.
    QTest::newRow("no type") << " " << untyped << 4 << false;
}

void tst_HarResponseText::binaryPreviewFitsTheLimit()
{
    QFETCH(QString, mimeType);
    QFETCH(QString, header);
    QFETCH(int, base64Length);
    QFETCH(bool, truncated);
    const QString base64(base64Length, QLatin1Char('Q'));
    bool cut = false;
    const QString preview = binaryBase64Preview(base64, mimeType, &cut);
    QVERIFY(preview.startsWith(header));
    QVERIFY(preview.size() <= 131072);
    // left() returns the whole string when it is shorter than the room, so one expression covers
    // both the short and the cut rows. The cut counts characters and not base64 groups of four, so
    // a cut preview may end inside a group.
    QCOMPARE(preview.mid(header.size()), base64.left(131072 - header.size()));
    QCOMPARE(cut, truncated);
}

QTEST_GUILESS_MAIN(tst_HarResponseText)
#include "tst_harresponsetext.moc"
