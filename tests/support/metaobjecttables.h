#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QHash>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// Data-driven checks of a class's published meta-object interface, shared by
// the tests that hold several classes against the names QML binds to. Each
// add...Columns() declares a table's columns, add...Row() one row, and the
// matching check...() fetches the current row and compares; a failure returns
// early, so the caller returns when QTest::currentTestFailed().

// The classes a test holds; a table's class name picks one of them.
using TestedClasses = QList<const QMetaObject *>;

// Rows tagged by class name: its base, how many methods and properties it adds,
// and whether its meta-type makes an instance.
void addClassShapeColumns();
void addClassShapeRow(const char *className, const char *base, int methods, int properties,
                      bool defaultConstructible);
// foreignClass: a class the made instance must not cast to.
void checkClassShape(const TestedClasses &testedClasses, const char *foreignClass);

// Rows tagged "<class> <signature>": the class's own method at index.
void addMethodColumns();
void addMethodRow(const char *className, int index, const char *signature, int kind,
                  const char *result = "void", const QByteArrayList &parameterNames = {},
                  bool isConst = false);
void checkMethod(const TestedClasses &testedClasses);

// Rows tagged "<class> <name>": the class's own property at index; an empty
// notify means a constant property. registered: what the class answers when
// asked to register the property's type: the type's name, empty for a built-in
// type (-1), or "unchanged" when it leaves the answer be.
void addPropertyColumns();
void addPropertyRow(const char *className, int index, const char *name, const char *type,
                    bool writable, const char *notify, const char *registered);
void checkProperty(const TestedClasses &testedClasses);

// The index the class's IndexOfMethod call gives for signal, a member-function
// pointer; unanswered, notAnswered.
constexpr int notAnswered = -7;
template <typename Signal>
int ownSignalIndex(const QMetaObject &meta, Signal signal)
{
    int answer = notAnswered;
    void *arguments[] = {&answer, &signal};
    meta.static_metacall(QMetaObject::IndexOfMethod, 0, arguments);
    return answer;
}

// Rows of a QML expression and the value it gives.
void addExpressionColumns();

// Objects published to a QML engine under names, driven by expressions.
class QmlExpressionScene
{
public:
    void publish(const QString &name, QObject *object);
    QObject *object(const QByteArray &name) const;

    // The value of an expression; an error is logged and set in *failed.
    QVariant evaluate(const QString &source, bool *failed = nullptr);
    // The value of an expression that must evaluate without error; none when
    // it fails.
    std::optional<QVariant> valueOf(const QString &source);

    // The own signals of the named object that the assignment fired, in
    // declaration order.
    QStringList firedBy(const QByteArray &name, const QString &assignment);

    QQmlEngine engine;

private:
    QHash<QByteArray, QObject *> m_objects;
};
