#include "norvalib.h"
#include "workspace/hits.h"

#include <QMetaType>
#include <QPointer>
#include <QStringListModel>
#include <QTest>
#include <QTranslator>

namespace {

// Translates only in the context of Hit, so a name translated elsewhere shows as written.
class HitContextTranslator : public QTranslator
{
public:
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *,
                      int) const override
    {
        if (qstrcmp(context, "Hit") != 0)
            return QString();
        return QStringLiteral("[") + QString::fromUtf8(sourceText) + QStringLiteral("]");
    }
};

// The hits as the host reads them, through properties: "<indicator>@<start>".
QStringList found(const Hits &hits)
{
    QStringList entries;
    for (const QVariant &entry : hits.property("hits").toList()) {
        const auto *hit = entry.value<Hit *>();
        entries << hit->property("hit").toString() + QLatin1Char('@')
                       + QString::number(hit->property("start").toInt());
    }
    return entries;
}

QStringList surroundings(const Hits &hits)
{
    QStringList texts;
    for (const QVariant &entry : hits.hits())
        texts << entry.value<Hit *>()->property("surrounding").toString();
    return texts;
}

Hit *hitAt(const Hits &hits, int index)
{
    return hits.hits().value(index).value<Hit *>();
}

// The names of the signals of a Hits object, in the order they came.
class SignalLog
{
public:
    explicit SignalLog(Hits &hits)
    {
        record(hits, &Hits::htmlModelChanged, "htmlModelChanged");
        record(hits, &Hits::hitsChanged, "hitsChanged");
        record(hits, &Hits::hitsQueryChanged, "hitsQueryChanged");
        record(hits, &Hits::htmlChanged, "htmlChanged");
        record(hits, &Hits::currentChanged, "currentChanged");
    }
    QStringList names;

private:
    void record(Hits &hits, void (Hits::*signal)(), const char *name)
    {
        QObject::connect(&hits, signal, &hits,
                         [this, name] { names << QString::fromLatin1(name); });
    }
};

} // namespace

class TestHits : public QObject
{
    Q_OBJECT

private slots:
    // First, before any test puts a hit into a QVariant.
    void typesKnownByName_data();
    void typesKnownByName();
    void collectsOccurrences_data();
    void collectsOccurrences();
    void keepsContextAroundOccurrence_data();
    void keepsContextAroundOccurrence();
    void namesTypeInItsOwnContext_data();
    void namesTypeInItsOwnContext();
    void selectionShowsTextOfHitsType();
    void joinsIndicatorsToQuery_data();
    void joinsIndicatorsToQuery();
    void clearKeepsTextWhileNullSelectionDropsIt();
    void announcesInFixedOrder_data();
    void announcesInFixedOrder();
    void gathersHitsOverCalls();
};

// The host's QML reaches hits and line models through QVariants of these names.
void TestHits::typesKnownByName_data()
{
    QTest::addColumn<QByteArray>("name");

    QTest::newRow("hit") << QByteArray("Hit*");
    QTest::newRow("line model") << QByteArray("QStringListModel*");
    QTest::newRow("highlight component") << QByteArray("HighlightComponent*");
}

void TestHits::typesKnownByName()
{
    QFETCH(QByteArray, name);

    QCOMPARE(initializeLibrary(), 1);
    const QMetaType type = QMetaType::fromName(name);
    QVERIFY(type.isValid());
    QVERIFY(type.flags() & QMetaType::PointerToQObject);
}

// The text is lower-cased and its line feeds removed before searching; the indicators stay
// as given.
void TestHits::collectsOccurrences_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("indicators");
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<QStringList>("surroundings");

    QTest::newRow("line feed removed, text lower-cased")
        << "A\nB" << QStringList{"ab"} << QStringList{"ab@0"} << QStringList{"ab"};
    QTest::newRow("carriage return kept")
        << "A\r\nB" << QStringList{"ab", "a\rb"} << QStringList{"a\rb@0"} << QStringList{"a\rb"};
    QTest::newRow("positions in the searched text")
        << "One\nTwo two" << QStringList{"two"} << QStringList{"two@3", "two@7"}
        << QStringList{"onetwo two", "onetwo two"};
    QTest::newRow("overlapping occurrences")
        << "aaaa" << QStringList{"aa"} << QStringList{"aa@0", "aa@1", "aa@2"}
        << QStringList{"aaaa", "aaaa", "aaaa"};
    QTest::newRow("capitalised indicator never matches")
        << "Ab ab AB" << QStringList{"Ab", "AB"} << QStringList() << QStringList();
    QTest::newRow("indicators in list order")
        << "b a b" << QStringList{"b", "a"} << QStringList{"b@0", "b@4", "a@2"}
        << QStringList{"b a b", "b a b", "b a b"};
    QTest::newRow("empty indicator finds nothing")
        << "abc" << QStringList{"", "c"} << QStringList{"c@2"} << QStringList{"abc"};
    QTest::newRow("no indicators") << "abc" << QStringList() << QStringList() << QStringList();
}

void TestHits::collectsOccurrences()
{
    QFETCH(QString, text);
    QFETCH(QStringList, indicators);

    Hits hits(nullptr);
    hits.setIndicators(indicators);
    hits.collectHits(text, Enums::Text);

    QTEST(found(hits), "found");
    QTEST(surroundings(hits), "surroundings");
    for (const QVariant &entry : hits.hits()) {
        QCOMPARE(entry.value<Hit *>()->parent(), &hits);
        QCOMPARE(entry.value<Hit *>()->getType(), Enums::Text);
    }
}

// A 4-character indicator in a 1000-character text: up to 25 characters on each side,
// more after it near the start.
void TestHits::keepsContextAroundOccurrence_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");

    QTest::newRow("inside the text") << 100 << 75 << 128;
    QTest::newRow("near the start") << 10 << 0 << 53;
    QTest::newRow("first with 25 characters before") << 25 << 0 << 53;
    QTest::newRow("ending the text") << 996 << 971 << 999;
}

void TestHits::keepsContextAroundOccurrence()
{
    QFETCH(int, position);
    QFETCH(int, first);
    QFETCH(int, last);

    QString text;
    for (int i = 0; i < 1000; ++i)
        text += QChar(QLatin1Char('0' + i % 10));
    text.replace(position, 4, QStringLiteral("wxyz"));

    Hits hits(nullptr);
    hits.setIndicators({QStringLiteral("wxyz")});
    hits.collectHits(text, Enums::HTML);

    QCOMPARE(found(hits), QStringList{QStringLiteral("wxyz@%1").arg(position)});
    QCOMPARE(surroundings(hits), QStringList{text.mid(first, last - first + 1)});
}

void TestHits::namesTypeInItsOwnContext_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");

    QTest::newRow("HTML") << int(Enums::HTML) << "[HTML]";
    QTest::newRow("Text") << int(Enums::Text) << "[Text]";
    QTest::newRow("RegexHTML") << int(Enums::RegexHTML) << "[RegexHTML]";
    QTest::newRow("RegexText") << int(Enums::RegexText) << "[RegexText]";
    QTest::newRow("Script") << int(Enums::Script) << "[Script]";
    QTest::newRow("Meta") << int(Enums::Meta) << "[Meta]";
    QTest::newRow("Unknown") << int(Enums::Unknown) << "Unknown";
    QTest::newRow("out of range") << 6 << "Unknown";
}

void TestHits::namesTypeInItsOwnContext()
{
    QFETCH(int, type);

    HitContextTranslator translator;
    QVERIFY(QCoreApplication::installTranslator(&translator));
    const Hit hit(static_cast<Enums::ContentTypes>(type), QStringLiteral("ab"),
                  QStringLiteral("xaby"), 1, nullptr);
    const QString name = hit.property("type").toString();
    QCoreApplication::removeTranslator(&translator);

    QTEST(name, "name");
}

// The text as given for the host's view, its lower-cased lines for the list.
void TestHits::selectionShowsTextOfHitsType()
{
    Hits hits(nullptr);
    hits.setIndicators({QStringLiteral("ab")});
    const QString page = QStringLiteral("<P>Ab</P><P>Cd</P>\n\nEf");
    const QString plain = QStringLiteral("AB\nGh");
    hits.collectHits(page, Enums::HTML);
    hits.collectHits(plain, Enums::Text);
    QCOMPARE(found(hits), (QStringList{"ab@3", "ab@0"}));

    Hit *selected = hitAt(hits, 0);
    hits.setCurrent(selected);
    QCOMPARE(hits.property("current").value<Hit *>(), selected);
    QCOMPARE(hits.property("html").toString(), page);
    auto *model = hits.property("htmlModel").value<QStringListModel *>();
    QVERIFY(model);
    QCOMPARE(model->stringList(), (QStringList{"<p>ab</p>", "<p>cd</p>", "ef"}));

    selected = hitAt(hits, 1);
    QVERIFY(hits.setProperty("current", QVariant::fromValue(selected)));
    QCOMPARE(hits.current(), selected);
    QCOMPARE(hits.html(), plain);
    QVERIFY(hits.htmlModel() != model);
    QCOMPARE(hits.htmlModel()->stringList(), (QStringList{"ab", "gh"}));
}

void TestHits::joinsIndicatorsToQuery_data()
{
    QTest::addColumn<QStringList>("indicators");
    QTest::addColumn<QString>("query");

    QTest::newRow("three") << QStringList{"a", "b", "c"} << "a OR b OR c";
    QTest::newRow("one") << QStringList{"a"} << "a";
    QTest::newRow("none") << QStringList() << "";
    QTest::newRow("empty first adds no separator") << QStringList{"", "b"} << "b";
    QTest::newRow("empty inside keeps both separators")
        << QStringList{"a", "", "c"} << "a OR  OR c";
}

void TestHits::joinsIndicatorsToQuery()
{
    QFETCH(QStringList, indicators);

    Hits hits(nullptr);
    hits.setIndicators(indicators);
    QTEST(hits.property("hitsQuery").toString(), "query");
}

void TestHits::clearKeepsTextWhileNullSelectionDropsIt()
{
    Hits hits(nullptr);
    hits.setIndicators({QStringLiteral("ab")});
    hits.collectHits(QStringLiteral("Ab"), Enums::Meta);
    QPointer<Hit> selected = hitAt(hits, 0);
    Hit *selection = selected;
    hits.setCurrent(selection);
    QStringListModel *model = hits.htmlModel();

    hits.clear();
    QCOMPARE(hits.current(), nullptr);
    QVERIFY(hits.hits().isEmpty());
    QCOMPARE(hits.html(), QStringLiteral("Ab"));
    QCOMPARE(hits.htmlModel(), model);
    QCOMPARE(model->stringList(), QStringList{"ab"});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(selected.isNull());

    Hit *none = nullptr;
    hits.setCurrent(none);
    QCOMPARE(hits.html(), QString());
    QCOMPARE(hits.htmlModel(), nullptr);
}

// Writes of derived properties are accepted and change nothing; only a model write is
// announced.
void TestHits::announcesInFixedOrder_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("signalNames");

    QTest::newRow("collectHits") << "collectHits"
                                 << QStringList{"htmlModelChanged", "htmlChanged", "hitsChanged",
                                                "hitsQueryChanged"};
    QTest::newRow("setCurrent to the selected hit")
        << "setCurrent" << QStringList{"htmlChanged", "htmlModelChanged", "currentChanged"};
    QTest::newRow("setCurrent to none")
        << "setCurrent none" << QStringList{"htmlChanged", "htmlModelChanged", "currentChanged"};
    QTest::newRow("write htmlModel") << "htmlModel" << QStringList{"htmlModelChanged"};
    QTest::newRow("write hits") << "hits" << QStringList();
    QTest::newRow("write hitsQuery") << "hitsQuery" << QStringList();
    QTest::newRow("write html") << "html" << QStringList();
    QTest::newRow("clear") << "clear" << QStringList();
    QTest::newRow("setIndicators") << "setIndicators" << QStringList();
}

void TestHits::announcesInFixedOrder()
{
    QFETCH(QString, operation);

    Hits hits(nullptr);
    hits.setIndicators({QStringLiteral("ab")});
    hits.collectHits(QStringLiteral("ab"), Enums::Text);
    Hit *selected = hitAt(hits, 0);
    hits.setCurrent(selected);
    const QString html = hits.html();
    const QString query = hits.hitsQuery();
    const QVariantList list = hits.hits();
    QStringListModel *model = hits.htmlModel();

    SignalLog log(hits);
    if (operation == QLatin1String("collectHits")) {
        hits.collectHits(QStringLiteral("ab"), Enums::Text);
    } else if (operation == QLatin1String("setCurrent")) {
        hits.setCurrent(selected);
    } else if (operation == QLatin1String("setCurrent none")) {
        Hit *none = nullptr;
        hits.setCurrent(none);
    } else if (operation == QLatin1String("clear")) {
        hits.clear();
    } else if (operation == QLatin1String("setIndicators")) {
        hits.setIndicators({QStringLiteral("cd")});
    } else {
        const QVariant written = operation == QLatin1String("htmlModel")
                                     ? QVariant::fromValue(new QStringListModel(&hits))
                                 : operation == QLatin1String("hits")
                                     ? QVariant(QVariantList())
                                     : QVariant(QStringLiteral("written"));
        QVERIFY(hits.setProperty(qPrintable(operation), written));
        QCOMPARE(hits.html(), html);
        QCOMPARE(hits.hitsQuery(), query);
        QCOMPARE(hits.hits(), list);
        QCOMPARE(hits.htmlModel(), model);
    }
    QTEST(log.names, "signalNames");
}

// Each call adds its hits; the model of a type is made once and refilled.
void TestHits::gathersHitsOverCalls()
{
    Hits hits(nullptr);
    hits.setIndicators({QStringLiteral("ab")});
    hits.collectHits(QStringLiteral("ab"), Enums::Text);
    Hit *first = hitAt(hits, 0);
    hits.setCurrent(first);
    QStringListModel *model = hits.htmlModel();

    hits.collectHits(QStringLiteral("xab"), Enums::Script);
    hits.collectHits(QStringLiteral("ab\nab"), Enums::Text);
    QCOMPARE(found(hits), (QStringList{"ab@0", "ab@1", "ab@0", "ab@2"}));
    QList<Enums::ContentTypes> types;
    for (const QVariant &entry : hits.hits())
        types << entry.value<Hit *>()->getType();
    QCOMPARE(types,
             (QList<Enums::ContentTypes>{Enums::Text, Enums::Script, Enums::Text, Enums::Text}));
    QCOMPARE(hits.htmlModel(), model);
    QCOMPARE(model->stringList(), (QStringList{"ab", "ab"}));
    QCOMPARE(hits.findChildren<QStringListModel *>().size(), 2);

    hits.clear();
    hits.collectHits(QStringLiteral("b ab"), Enums::Script);
    QCOMPARE(found(hits), QStringList{"ab@2"});
}

QTEST_GUILESS_MAIN(TestHits)
#include "tst_hits.moc"
