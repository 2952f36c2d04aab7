/*
 * Watches for a modal message box with a timer, records what it shows and then runs the next
 * answer on it. The timer keeps firing while the box blocks the code that opened it, because the
 * box's modal loop delivers timer events. press() and closeWindow() only build answers; poll()
 * runs them later.
 */
#include "messageboxanswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>

MessageBoxAnswerer::MessageBoxAnswerer(QList<Answer> answers)
    : m_answers(std::move(answers))
{
    // Polled from inside the box's own modal loop.
    m_timer.setInterval(20);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
    m_timer.start();
}

MessageBoxAnswerer::~MessageBoxAnswerer() = default;

MessageBoxAnswerer::Answer MessageBoxAnswerer::press(QMessageBox::StandardButton button,
                                                     std::function<void()> prepare)
{
    return [button, prepare](QMessageBox *box) {
        if (prepare)
            prepare();
        // A box without this button stays open, and poll() does not try it again.
        if (QAbstractButton *target = box->button(button))
            target->click();
    };
}

MessageBoxAnswerer::Answer MessageBoxAnswerer::closeWindow(std::function<void()> prepare)
{
    return [prepare](QMessageBox *box) {
        if (prepare)
            prepare();
        box->close();
    };
}

const QList<MessageBoxAnswerer::Shown> &MessageBoxAnswerer::shown() const
{
    return m_shown;
}

void MessageBoxAnswerer::poll()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || box == m_answered)
        return;
    // Marked before the answer runs: prepare may spin the event loop and so re-enter poll(), which
    // would otherwise answer the same box twice. The QPointer turns null when the box is
    // destroyed, so a new box at the same address is not mistaken for it.
    m_answered = box;
    Shown shown;
    shown.title = box->windowTitle();
    shown.text = box->text();
    shown.informativeText = box->informativeText();
    shown.icon = box->icon();
    shown.textFormat = box->textFormat();
    shown.modality = box->windowModality();
    shown.buttons = box->standardButtons();
    shown.defaultStandardButton = box->standardButton(box->defaultButton());
    shown.escapeStandardButton = box->standardButton(box->escapeButton());
    m_shown.append(shown);
    // The answer leaves the list before it is called, so a box opened during it gets the following
    // one.
    const Answer answer = m_answers.isEmpty() ? closeWindow() : m_answers.takeFirst();
    answer(box);
}
