#pragma once

#include <QObject>
#include <QTemporaryDir>

#include <memory>

class Crawler;
class Vevovovir;

// What the dialogs read of the acquisition controller, published as `quillon`: the real
// capture engine and crawler, the autoclose choice and the capture flag. Two engines are
// made, from domain-settings files of the test's own: one that knows two web applications
// and one that knows none; `vevovovir` starts as the first.
class DialogServices : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *vevovovir READ vevovovir WRITE setVevovovir NOTIFY vevovovirChanged)
    Q_PROPERTY(QObject *engineWithApps READ engineWithApps CONSTANT)
    Q_PROPERTY(QObject *engineWithoutApps READ engineWithoutApps CONSTANT)
    Q_PROPERTY(QObject *crawler READ crawlerObject CONSTANT)
    Q_PROPERTY(bool autoclose READ autoclose WRITE setAutoclose NOTIFY autocloseChanged)
    Q_PROPERTY(bool isScreenshot READ isScreenshot WRITE setScreenshot
                   NOTIFY isScreenshotChanged)

public:
    DialogServices();
    ~DialogServices() override;

    QObject *vevovovir() const { return m_vevovovir; }
    void setVevovovir(QObject *engine);
    QObject *engineWithApps() const;
    QObject *engineWithoutApps() const;
    Crawler *crawler() const { return m_crawler; }
    QObject *crawlerObject() const;
    bool autoclose() const { return m_autoclose; }
    void setAutoclose(bool autoclose);
    bool isScreenshot() const { return m_screenshot; }
    void setScreenshot(bool screenshot);

signals:
    void vevovovirChanged();
    void autocloseChanged();
    void isScreenshotChanged();

private:
    std::unique_ptr<Vevovovir> engineFrom(const QString &folderName, const QByteArray &settings);

    QTemporaryDir m_data;
    std::unique_ptr<Vevovovir> m_engineWithApps;
    std::unique_ptr<Vevovovir> m_engineWithoutApps;
    QObject *m_vevovovir = nullptr;
    Crawler *m_crawler;
    bool m_autoclose = false;
    bool m_screenshot = false;
};
