/*
 * Loads a small QML scene with a highlighter component inside a text item and checks the marking
 * twice, in the formats laid on the document and in the pixels of the grabbed window. Both checks
 * use the same mark string, one character per character of text. Text and rule are handed to the
 * scene before it loads, and the queued first highlighting has to run before anything is compared.
 * Every test function and data row gets a new scene. The remaining tests cover a changed rule, a
 * component that outlives its document, and places where there is no document to highlight.
 */
#include "norvalib.h"
#include "workspace/highlightcomponent.h"

#include "qmlrendering.h"

#include <QPointer>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSyntaxHighlighter>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace {

// The text item the host shows a document's text in, with the component inside it.
const QByteArray Document = R"(
import QtQuick
import Norva.HighlightComponent 1.0
Rectangle {
    color: "white"
    TextEdit {
        objectName: "edit"
        x: 10; y: 10; width: 460
        textFormat: TextEdit.PlainText
        font.pixelSize: 18
        color: "black"
        text: sampleText
        HighlightComponent {
            objectName: "highlight"
            rule: sampleRule
            Component.onCompleted: onCompleted()
        }
    }
}
)";

// The expected message is matched as a whole, so any change to the component's wording has to be
// repeated here.
const char *const NoDocumentWarning =
    "HighlightComponent is not inside a text item with a text document; nothing is highlighted";

// The scene itself is black on white, so a red pixel can come only from the marking.
const QColor Marking(Qt::red);

// All three properties must fit. A highlight that is red but not bold counts as a different format
// and shows up as '?'.
bool isMarking(const QTextCharFormat &format)
{
    return format.background().style() == Qt::SolidPattern
           && format.background().color() == Marking && format.fontWeight() == QFont::Bold;
}

// One character per character of the document: 'x' marked, '?' formatted otherwise, '.'
// untouched; blocks joined by line feeds.
QString marksOf(const QTextDocument *document)
{
    QStringList lines;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // A block's length includes its separator: "foo bar" has length 8 and needs 7 marks.
        QString line(block.length() - 1, QLatin1Char('.'));
        // A syntax highlighter puts its formats on the block's layout and leaves the document's
        // own character formats alone, so this is the place to read them.
        for (const QTextLayout::FormatRange &range : block.layout()->formats())
            for (int i = range.start; i < range.start + range.length; ++i)
                line[i] = isMarking(range.format) ? QLatin1Char('x') : QLatin1Char('?');
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

QString artifactName(const QString &prefix)
{
    // Turns a row's tag into part of a file name: "every line" with the prefix "highlight" gives
    // "highlight-every-line". A test without rows has no tag and uses the prefix alone.
    QString tag = QString::fromUtf8(QTest::currentDataTag());
    tag.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
    return tag.isEmpty() ? prefix : prefix + QLatin1Char('-') + tag;
}

// Runs what the event loop has queued so far, such as a highlighter's first pass.
void runQueued()
{
    bool reached = false;
    // The call is queued behind the events already waiting for the application, so once it has
    // run, those posted earlier have been handled.
    QMetaObject::invokeMethod(
        qApp, [&reached] { reached = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(reached);
}

} // namespace

class TestHighlightComponent : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void marksMatchesOfRule_data();
    void marksMatchesOfRule();
    void ruleChangeReachesHighlighter();
    void outlivesItsDocument();
    void warnsWithoutTextDocument_data();
    void warnsWithoutTextDocument();

private:
    bool load(const QString &text, const QString &rule);
    QQuickItem *edit() const { return m_rendering->item(QStringLiteral("edit")); }
    HighlightComponent *component() const;
    QTextDocument *document() const;
    // The character's cell in the window, from its cursor position to the next one's.
    QRect cellOf(int position) const;
    // Checks the grab against the marks: red inside every marked cell and nowhere else.
    void verifyPixels(const QImage &image, const QString &marks) const;

    // Owns the scene. The text item, the component and the document found through it are valid
    // only until cleanup() resets it.
    std::unique_ptr<QmlRendering> m_rendering;
};

void TestHighlightComponent::initTestCase()
{
    QCOMPARE(initializeLibrary(), 1);
    // The scenes import the component's module by name, so the type must be registered before the
    // first one loads.
    HighlightComponent::registerQmlType();
}

void TestHighlightComponent::init()
{
    // The text item starts at 10 and is 460 wide, which leaves a margin of 10 on the right as well
    // within the 480 of the window.
    m_rendering = std::make_unique<QmlRendering>(QStringLiteral("fulltext"), QSize(480, 90));
    // An invalid alternative matches nothing, without a warning for every block.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("QRegularExpression")));
}

void TestHighlightComponent::cleanup()
{
    m_rendering.reset();
}

bool TestHighlightComponent::load(const QString &text, const QString &rule)
{
    // Both properties must exist before the load: the component's completion handler runs during
    // it and already needs the rule and the text.
    m_rendering->rootContext()->setContextProperty(QStringLiteral("sampleText"), text);
    m_rendering->rootContext()->setContextProperty(QStringLiteral("sampleRule"), rule);
    if (!m_rendering->loadInline(Document))
        return false;
    // A new highlighter puts its first pass off to the event loop; without this step the marks
    // would be read too early and be empty.
    runQueued();
    // A true result promises that all three exist, so the tests use them without further checks.
    return edit() && component() && document();
}

HighlightComponent *TestHighlightComponent::component() const
{
    return m_rendering->root()->findChild<HighlightComponent *>(QStringLiteral("highlight"));
}

QTextDocument *TestHighlightComponent::document() const
{
    // The text item exposes its document through a wrapper object; without one the result is null
    // and load() reports failure.
    const auto *quick = edit()->property("textDocument").value<QQuickTextDocument *>();
    return quick ? quick->textDocument() : nullptr;
}

QRect TestHighlightComponent::cellOf(int position) const
{
    QRectF here;
    QRectF next;
    QMetaObject::invokeMethod(edit(), "positionToRectangle", Q_RETURN_ARG(QRectF, here),
                              Q_ARG(int, position));
    // The rectangle of a position is the thin cursor there, not the character, so the right edge
    // is taken from the next position. This works for a line's last character too, since the
    // position after it is still on that line.
    QMetaObject::invokeMethod(edit(), "positionToRectangle", Q_RETURN_ARG(QRectF, next),
                              Q_ARG(int, position + 1));
    const QPointF topLeft = edit()->mapToScene(here.topLeft());
    const QPointF bottomRight = edit()->mapToScene(QPointF(next.left(), here.bottom()));
    // Rounds outwards to whole pixels, so the cells of two neighbours can overlap by a column.
    return QRectF(topLeft, bottomRight).toAlignedRect();
}

void TestHighlightComponent::verifyPixels(const QImage &image, const QString &marks) const
{
    QRect marked;
    for (int position = 0; position < marks.size(); ++position) {
        // A line feed has no cell: the position after it is on the next line.
        if (marks[position] == QLatin1Char('\n'))
            continue;
        const QRect cell = cellOf(position);
        // Inset: the neighbour's marking may reach the shared edge.
        const QRect inner = cell.adjusted(1, 1, -1, -1);
        const bool red = !QmlRendering::boundsOf(image, Marking, 2, inner).isEmpty();
        QVERIFY2(red == (marks[position] == QLatin1Char('x')),
                 qPrintable(QStringLiteral("character %1 at %2,%3: %4")
                                .arg(position)
                                .arg(cell.x())
                                .arg(cell.y())
                                .arg(red ? "red" : "not red")));
        if (marks[position] == QLatin1Char('x'))
            marked |= cell;
    }
    const QRect everyRed = QmlRendering::boundsOf(image, Marking);
    // Where nothing is marked the rectangle is empty and contains nothing, so the absence of red
    // has to be accepted separately.
    QVERIFY2(marked.contains(everyRed) || everyRed.isEmpty(),
             qPrintable(QStringLiteral("red beyond the marked characters")));
}

// marks: 'x' for every character the rule marks, '.' for the others.
void TestHighlightComponent::marksMatchesOfRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("marks");

    // The upper-case OR separates the alternatives, and each of them ignores letter case: "Foo"
    // and "BAR" are marked as well.
    QTest::newRow("alternatives in any letter case") << "Foo and BAR, foo bar"
                                                     << "foo OR bar"
                                                     << "xxx.....xxx..xxx.xxx";
    // A lower-case "or" belongs to the expression, so only the ten characters "foo or bar" match
    // and the later "foo bar" stays untouched.
    QTest::newRow("lower-case or is one alternative") << "foo or bar, foo bar"
                                                      << "foo or bar"
                                                      << "xxxxxxxxxx.........";
    // The dot needs exactly one character, so "axb" and "a.b" match and "ab" does not.
    QTest::newRow("alternative is a regular expression") << "axb a.b ab"
                                                         << "a.b"
                                                         << "xxx.xxx...";
    QTest::newRow("empty rule") << "foo bar"
                                << ""
                                << ".......";
    // The part after the last OR is empty. As an expression it would match with length zero at
    // every position, so it must add no marks.
    QTest::newRow("empty alternative marks nothing") << "foo bar"
                                                     << "foo OR "
                                                     << "xxx....";
    // The unclosed group makes the expression invalid. It is not searched for literally either,
    // although the text contains "(bar".
    QTest::newRow("invalid expression") << "foo (bar"
                                        << "(bar"
                                        << "........";
    // A broken alternative leaves the others in force.
    QTest::newRow("invalid alternative beside a valid one") << "foo (bar"
                                                            << "foo OR (bar"
                                                            << "xxx.....";
    // Each line is a block of its own and is matched separately, so the marks start afresh after
    // the line feed.
    QTest::newRow("every line") << "bar one\nfoo bar"
                                << "bar"
                                << "xxx....\n....xxx";
}

void TestHighlightComponent::marksMatchesOfRule()
{
    QFETCH(QString, text);
    QFETCH(QString, rule);
    QFETCH(QString, marks);

    QVERIFY2(load(text, rule), qPrintable(m_rendering->errors()));
    QCOMPARE(component()->parent(), edit());
    // The formats are compared before the pixels: a failure here means wrong matches, one further
    // down means that correct matches were not painted as expected.
    QCOMPARE(marksOf(document()), marks);

    const QImage image = m_rendering->grab(artifactName(QStringLiteral("highlight")));
    QVERIFY(!image.isNull());
    verifyPixels(image, marks);
}

// The new rule marks the blocks highlighted after it, here the new text.
void TestHighlightComponent::ruleChangeReachesHighlighter()
{
    QVERIFY2(load(QStringLiteral("foo bar"), QStringLiteral("foo")),
             qPrintable(m_rendering->errors()));
    QCOMPARE(marksOf(document()), QStringLiteral("xxx...."));

    QSignalSpy ruleChanged(component(), &HighlightComponent::ruleChanged);
    component()->setRule(QStringLiteral("bar"));
    // Repeats the same rule on purpose; only the first call may emit the signal.
    component()->setRule(QStringLiteral("bar"));
    QCOMPARE(ruleChanged.count(), 1);
    QCOMPARE(component()->property("rule").toString(), QStringLiteral("bar"));
    // The words change places together with the rule, so the expected marks look the same as
    // before. Under the old rule "bar foo" would give "....xxx".
    QVERIFY(edit()->setProperty("text", QStringLiteral("bar foo")));
    // Needs no runQueued(): a highlighter reacts to a change of its document's contents at once.
    QCOMPARE(marksOf(document()), QStringLiteral("xxx...."));

    const QImage image = m_rendering->grab(QStringLiteral("highlight-rule-changed"));
    QVERIFY(!image.isNull());
    verifyPixels(image, QStringLiteral("xxx...."));
}

// The document owns the highlighter; a component kept longer must not reach it.
void TestHighlightComponent::outlivesItsDocument()
{
    QVERIFY2(load(QStringLiteral("foo bar"), QStringLiteral("foo")),
             qPrintable(m_rendering->errors()));
    QPointer<QSyntaxHighlighter> highlighter = document()->findChild<QSyntaxHighlighter *>();
    QVERIFY(highlighter);
    HighlightComponent *kept = component();
    // The component is a child of the text item and would be deleted with it; the root as new
    // parent keeps it alive.
    kept->setParent(m_rendering->root());

    delete edit();
    QVERIFY(highlighter.isNull());
    // The highlighter is gone by now, so the component may only store the rule and must not pass
    // it on through its old pointer.
    kept->setRule(QStringLiteral("bar"));
    QCOMPARE(kept->rule(), QStringLiteral("bar"));
}

void TestHighlightComponent::warnsWithoutTextDocument_data()
{
    QTest::addColumn<QByteArray>("qml");

    // An empty source stands for a component created directly in C++ with no parent at all.
    QTest::newRow("no parent") << QByteArray();
    QTest::newRow("item") << QByteArray("import QtQuick\n"
                                        "import Norva.HighlightComponent 1.0\n"
                                        "Item { HighlightComponent { rule: \"a\";"
                                        " Component.onCompleted: onCompleted() } }");
    // A Text item displays text but has no text document to offer, unlike a TextEdit.
    QTest::newRow("plain text item")
        << QByteArray("import QtQuick\n"
                      "import Norva.HighlightComponent 1.0\n"
                      "Item { Text { text: \"a b\"; HighlightComponent { rule: \"a\";"
                      " Component.onCompleted: onCompleted() } } }");
}

void TestHighlightComponent::warnsWithoutTextDocument()
{
    QFETCH(QByteArray, qml);

    // Announced before the component completes. The test also fails if the warning never appears.
    QTest::ignoreMessage(QtWarningMsg, NoDocumentWarning);
    // In the rows with QML this object is never completed, so the single warning comes from the
    // component in the scene.
    HighlightComponent alone;
    HighlightComponent *highlight = &alone;
    if (qml.isEmpty()) {
        alone.setRule(QStringLiteral("a"));
        // Called by hand here, as the scenes do from their completion handler.
        alone.onCompleted();
    } else {
        QVERIFY2(m_rendering->loadInline(qml), qPrintable(m_rendering->errors()));
        highlight = m_rendering->root()->findChild<HighlightComponent *>();
        QVERIFY(highlight);
        // Besides the warning, no highlighter may have been created anywhere in the scene.
        QVERIFY(m_rendering->root()->findChildren<QSyntaxHighlighter *>().isEmpty());
    }
    // Without a highlighter a rule is only kept.
    highlight->setRule(QStringLiteral("b"));
    QCOMPARE(highlight->rule(), QStringLiteral("b"));
}

// Unlike a test without a window, this one renders and grabs a scene, so it needs the macro that
// sets up an application with GUI support.
QTEST_MAIN(TestHighlightComponent)
#include "tst_highlightcomponent.moc"
