// A page of one of the sites the scraper reads: its first byte picks the site,
// the rest is the page's HTML as the web engine would hand it over. Any page
// must be read to its end without a crash or a hang; thumbnails are fetched
// through a getter that answers at once, so that their parsing is reached too.
#include "fuzzinput.h"

#include "osint/scrapper.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <array>

namespace {

const std::array<const char *, 4> SiteUrls = {
    "https://www.facebook.com/alice.smith/",
    "https://www.instagram.com/alice.t/",
    "https://web.telegram.org/k/#@alice",
    "https://www.tiktok.com/@alice.t",
};

// A one-pixel PNG: what an image host would answer.
const QByteArray Pixel = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==");

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzInput::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QString url = QString::fromLatin1(SiteUrls.at(data[0] % SiteUrls.size()));
    const QString html = QString::fromUtf8(FuzzInput::bytes(data + 1, size - 1));
    Scrapper scrapper;
    scrapper.setNetworkGetter([](const QUrl &) { return Pixel; });
    scrapper.scrap(html, url);
    return 0;
}
