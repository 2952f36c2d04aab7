#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QString>

class QObject;
class QQuickItem;
class QQuickWindow;

// An acquisition form (the web form unless another document is named) as
// its openers make it (created on the main window, the investigator set on
// its acquisition, then opened), driven the way a person uses it: the pointer
// on its items and keys to the focus.
class AcquisitionFormDriver
{
public:
    explicit AcquisitionFormDriver(
        QQuickWindow *window, const QString &document = QStringLiteral("qrc:/AcquisitionForm.qml"));
    // Closes the form first, so that its closed handlers see it whole.
    ~AcquisitionFormDriver();

    // Creates and opens the form; false when it did not open.
    bool open(bool batch = false);
    // The mobile or screen form, as the page's commands open it: the mobile
    // one after a device refresh, the form destroyed once closed, and onOk
    // answered with the controller's start call.
    bool openDeviceForm(bool screen);
    // Answers the form's onOk as the case manager page does: the spinner with
    // "Taking Acquisition", then the controller's start call (startBrowser,
    // startScreenAcquisition) with the acquisition.
    bool startsOnOk(const QString &start = QStringLiteral("startBrowser")) const;
    QObject *form() const { return m_form; }
    QObject *acquisition() const;
    bool isOpen() const;

    // An item of the form, or of any popup open above it, by object name.
    QQuickItem *item(const QString &name) const;
    // The open popup of that object name (a confirmation, the DoH dialog).
    QObject *popup(const QString &name) const;
    // The main window's message, "title / text", once it has opened (empty
    // when none opens); grabbed first when a name is given, then closed.
    QString takeMessage(const QString &grabName = QString()) const;
    QQuickItem *popupItem(QObject *popup, const QString &name) const;

    bool click(QQuickItem *target) const;
    bool clickAt(QQuickItem *target, qreal x, qreal y) const;
    bool hover(QQuickItem *target) const;
    // Turns the wheel over the form's viewport until the item lies wholly in
    // it; false when it does not come into view.
    bool reveal(QQuickItem *target) const;
    // Keys for each character of the text, to the item holding the focus.
    void type(const QString &text) const;
    // Clicks the text field, selects all it holds and types the text over it; false when it
    // took no focus or does not then hold exactly the text.
    bool fill(QQuickItem *field, const QString &text) const;
    // The rows of the combo box's open list, in order: those named
    // "formListOption", or whose names begin with the prefix given.
    QList<QQuickItem *> listRows() const;
    QList<QQuickItem *> listRows(const QString &namePrefix) const;
    // Opens the combo box's list once the last one has closed and the form
    // is laid out; its rows are named as listRows() takes them.
    bool openList(const QString &combo,
                  const QString &rowPrefix = QStringLiteral("formListOption")) const;
    // Opens the combo box's list and clicks the row at index.
    bool pick(const QString &combo, int index,
              const QString &rowPrefix = QStringLiteral("formListOption")) const;
    // Walks the combo box's open list to the row at index by arrow keys; false
    // when it does not get there. The pointer leaves the list first: a row
    // that comes under it hovered takes the highlight back from the keys.
    bool keyToRow(QQuickItem *combo, int index) const;
    // The text of that list row as shown.
    static QString rowText(QQuickItem *row);

    // The settings file as written now.
    static QJsonObject savedConfiguration();
    static QByteArray savedConfigurationText();
    bool grab(const QString &name) const;

private:
    // Creates document on the main window with the creation properties (an
    // object literal), runs wiring on it as form, opens it and waits.
    bool openWith(const QString &document, const QString &properties, const QString &wiring);

    QQuickWindow *m_window;
    QString m_document;
    QPointer<QObject> m_form;
};
