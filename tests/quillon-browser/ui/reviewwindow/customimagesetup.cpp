// The set-up of the image viewer's cases: `quillon` with the ordinary palette, and `pictures`,
// which writes PNG files of the sizes the cases ask for. Each pixel tells where it lies: red
// grows from the left edge to the right one, green from the top to the bottom, blue is fixed,
// so a grab shows which point of the picture a place of the view holds.
#include "quicktestsetup.h"
#include "screenshotflag.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QUrl>

namespace {

class TestPictures : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QUrl broken READ broken CONSTANT)
    Q_PROPERTY(QUrl missing READ missing CONSTANT)
    Q_PROPERTY(int blue MEMBER m_blue CONSTANT)

public:
    TestPictures()
    {
        QFile file(m_folder.filePath(QStringLiteral("broken.png")));
        if (file.open(QIODevice::WriteOnly))
            file.write("\x89PNG\r\n\x1a\nnot a picture");
    }

    // A PNG of the size, written once.
    Q_INVOKABLE QUrl picture(int width, int height)
    {
        const QString path = m_folder.filePath(QStringLiteral("%1x%2.png").arg(width).arg(height));
        if (!QFileInfo::exists(path))
            gradient(width, height).save(path);
        return QUrl::fromLocalFile(path);
    }

    // A file named as a PNG that holds no picture.
    QUrl broken() const
    {
        return QUrl::fromLocalFile(m_folder.filePath(QStringLiteral("broken.png")));
    }

    QUrl missing() const
    {
        return QUrl::fromLocalFile(m_folder.filePath(QStringLiteral("gone.png")));
    }

private:
    QImage gradient(int width, int height) const
    {
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            const int green = height > 1 ? y * 255 / (height - 1) : 0;
            for (int x = 0; x < width; ++x) {
                const int red = width > 1 ? x * 255 / (width - 1) : 0;
                image.setPixel(x, y, qRgb(red, green, m_blue));
            }
        }
        return image;
    }

    QTemporaryDir m_folder;
    int m_blue = 200;
};

class CustomImageSetUp : public QuickTestSetUp
{
public:
    void engineAvailable(QQmlEngine *engine) override
    {
        engine->rootContext()->setContextProperty(QStringLiteral("quillon"), &m_quillon);
        engine->rootContext()->setContextProperty(QStringLiteral("pictures"), &m_pictures);
    }

private:
    ScreenshotFlag m_quillon;
    TestPictures m_pictures;
};

} // namespace

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<CustomImageSetUp>();
}

#include "customimagesetup.moc"
