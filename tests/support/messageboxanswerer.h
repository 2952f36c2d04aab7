#pragma once

#include "enginetestsupport.h"

#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <functional>

// Answers the application-modal message boxes a test's code opens, as an
// investigator would: each box that shows while this lives gets the next
// answer of the list (a box beyond the list is closed with its window's
// close button). What every box showed is kept for the test. Main thread;
// needs a QApplication.
class MessageBoxAnswerer
{
public:
    using Answer = std::function<void(QMessageBox *)>;

    struct Shown
    {
        QString title;
        QString text;
        QString informativeText;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        Qt::TextFormat textFormat = Qt::AutoText;
        Qt::WindowModality modality = Qt::NonModal;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultStandardButton = QMessageBox::NoButton;
        QMessageBox::StandardButton escapeStandardButton = QMessageBox::NoButton;
    };

    explicit MessageBoxAnswerer(QList<Answer> answers);
    ~MessageBoxAnswerer();

    // Presses the button; prepare (may be empty) runs first, while the box shows.
    static Answer press(QMessageBox::StandardButton button, std::function<void()> prepare = {});
    // The window's close button.
    static Answer closeWindow(std::function<void()> prepare = {});

    const QList<Shown> &shown() const;

private:
    Q_DISABLE_COPY_MOVE(MessageBoxAnswerer)

    void poll();

    QList<Answer> m_answers;
    QList<Shown> m_shown;
    QPointer<QMessageBox> m_answered;
    QTimer m_timer;
};

// main() of a QtTest class whose code under test shows message boxes while
// it drives web pages: the engine prepared as for any engine test, with a
// widgets application.
#define ENGINE_WIDGETS_TEST_MAIN(TestClass)                                          \
    int main(int argc, char *argv[])                                                 \
    {                                                                                \
        EngineTestSupport::prepare();                                                \
        const auto app = EngineTestSupport::createWidgetsApplication(argc, argv);    \
        TestClass test;                                                              \
        return QTest::qExec(&test, argc, argv);                                      \
    }
