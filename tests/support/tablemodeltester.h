#pragma once

#include <QAbstractItemModelTester>
#include <QRegularExpression>
#include <QTest>

#include <memory>

// Qt's model tester over one of the browser's QML tables, failing the test on
// every finding but one: these tables answer Qt::SizeHintRole with a column
// width in pixels (an int, the "colSize" the QML table reads), not a QSize.
inline std::unique_ptr<QAbstractItemModelTester> testTableModel(QAbstractItemModel *model)
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("(?s)^(?!.*canConvert<QSize>)")));
    return std::make_unique<QAbstractItemModelTester>(
        model, QAbstractItemModelTester::FailureReportingMode::Warning);
}
