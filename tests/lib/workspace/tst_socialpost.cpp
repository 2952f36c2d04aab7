/*
 * Fills a SocialPost through its setters and checks through the meta-object that its properties
 * are constant, give no change signal and can't be written.
 */
#include "workspace/socialpost.h"

#include <QMetaProperty>
#include <QTest>

class TestSocialPost : public QObject
{
    Q_OBJECT

private slots:
    void propertiesAreReadOnlyAndConstant();
};

// QML reads a post through these properties and never writes them.
void TestSocialPost::propertiesAreReadOnlyAndConstant()
{
    SocialPost post;
    QCOMPARE(post.parent(), nullptr);
    post.setId(QStringLiteral("1001"));
    post.setUrl(QStringLiteral("https://social.test/p/1001"));
    post.setHtml(QStringLiteral("<p>x</p>"));
    // The length is given because the data holds a zero byte, at which a plain C string would end
    // after four bytes.
    post.setThumb(QByteArray("\x89PNG\0", 5));

    const QMetaObject *meta = post.metaObject();
    const QStringList names = {"id", "url", "html", "thumb"};
    // propertyOffset() skips inherited properties such as objectName; the class's own follow in
    // declaration order.
    QCOMPARE(meta->propertyCount() - meta->propertyOffset(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        const QMetaProperty property = meta->property(meta->propertyOffset() + i);
        QCOMPARE(QString::fromLatin1(property.name()), names[i]);
        QVERIFY(property.isConstant());
        QVERIFY(!property.isWritable());
        QVERIFY(!property.hasNotifySignal());
    }
    QCOMPARE(post.property("id").toString(), QStringLiteral("1001"));
    QCOMPARE(post.property("url").toString(), QStringLiteral("https://social.test/p/1001"));
    QCOMPARE(post.property("html").toString(), QStringLiteral("<p>x</p>"));
    QCOMPARE(post.property("thumb").toByteArray(), QByteArray("\x89PNG\0", 5));
    // setProperty() returns false for a declared property that has no writer.
    QVERIFY(!post.setProperty("id", QStringLiteral("other")));
    QCOMPARE(post.id(), QStringLiteral("1001"));
}

QTEST_GUILESS_MAIN(TestSocialPost)
#include "tst_socialpost.moc"
