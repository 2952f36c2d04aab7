#pragma once

#include "capture/vevovovir.h"
#include "foundation/enums.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;
class SessionInfo;

// Plays the browser's acquisition controller around one capture engine: the
// engine's parent, the receiver of its five callbacks (recorded here), the owner
// of the SessionInfo and of a QML window with two web views side by side (views
// made by QML, so scripts return their results). The data folder is a temporary
// folder holding the settings files given to the constructor.
// Thread: the main thread.
class CaptureHarness : public QObject
{
    Q_OBJECT

public:
    struct Image
    {
        QImage image;
        Enums::EvidenceType type;
        int index;
        bool last;
    };
    struct Source
    {
        QString html;
        bool isPageShot;
        bool isEvidence;
        bool isFullSource;
    };
    struct Files
    {
        // A null array leaves the file out of the data folder.
        QByteArray domainSettings;
        QByteArray osintUser;
    };

    explicit CaptureHarness(const Files &files = {}, const QSize &viewSize = QSize(800, 600));
    ~CaptureHarness() override;

    Vevovovir *engine() const;
    SessionInfo *session() const;
    QString dataFolder() const;
    QQuickWindow *window() const;
    QQuickItem *grid() const; // the item holding both views
    QQuickWebEngineView *left() const;
    QQuickWebEngineView *right() const;

    // Loads the URL in the view and waits; true when it loaded successfully.
    bool load(QQuickWebEngineView *view, const QUrl &url, int timeoutMs = 30000);
    // Runs a script in the view's world and waits for its value.
    QVariant run(QQuickWebEngineView *view, const QString &script, quint32 worldId = 42,
                 int timeoutMs = 10000);
    // The left view current and the engine's channel attached to it.
    void attachLeft();

    // The controller's capture start gate: answers with approve at once.
    void setGate(bool approve);
    int gateCalls = 0;

    // Waits until the finishing callback has been called count times.
    bool waitForFinishes(int count, int timeoutMs = 30000);

    // Runs after each image is recorded, as the controller's image handling.
    std::function<void()> afterImage;

    QStringList finishes;
    QList<Source> sources;
    QList<Image> images;
    int preCaptures = 0;
    QStringList sourceUpdates;

    // The engine's arguments for a test whose pages come from the named hosts:
    // each is mapped to 127.0.0.1 and any certificate is taken (the local https
    // server's); see EngineTestSupport::engineArguments.
    static std::vector<char *> argumentsMappingHosts(int argc, char **argv,
                                                     const QList<QByteArray> &hosts);

private:
    static CaptureHarness *harnessOf(QObject *context);
    static void onFinish(const QString &text, QObject *context);
    static void onPageSource(const QString &html, const bool &isPageShot, const bool &isEvidence,
                             const bool &isFullSource, QObject *context);
    static void onImage(QImage &image, const Enums::EvidenceType &type, const int &index,
                        const bool &last, QObject *context);
    static void onPreCapture(QObject *context);
    static void onSourceUpdate(const QString &html, QObject *context);

    void writeFile(const QString &name, const QByteArray &content);
    void createWindow(const QSize &viewSize);

    QTemporaryDir m_dataFolder;
    SessionInfo *m_session;
    std::unique_ptr<QQmlEngine> m_qmlEngine;
    std::unique_ptr<QQuickWindow> m_window;
    QPointer<QQuickItem> m_grid;
    QPointer<QQuickWebEngineView> m_left;
    QPointer<QQuickWebEngineView> m_right;
    Vevovovir *m_engine = nullptr;
};

// main() of a capture test whose pages come from hosts mapped to the loopback
// address (see CaptureHarness::argumentsMappingHosts).
#define CAPTURE_TEST_MAIN_MAPPING_HOSTS(TestClass, ...)                               \
    int main(int argc, char *argv[])                                                  \
    {                                                                                 \
        EngineTestSupport::prepare();                                                 \
        std::vector<char *> engineArguments =                                         \
            CaptureHarness::argumentsMappingHosts(argc, argv, {__VA_ARGS__});          \
        int engineArgc = int(engineArguments.size());                                 \
        const auto app =                                                              \
            EngineTestSupport::createApplication(engineArgc, engineArguments.data()); \
        TestClass test;                                                               \
        return QTest::qExec(&test, argc, argv);                                       \
    }
