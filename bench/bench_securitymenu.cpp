// What a selection change costs the Security menu entry:
//   bench_securitymenu
// The synchronous facade calls the entry's bindings make for a new selection
// (one limit status, then the eight time conversions and the two DNS previews
// within the transform and hash limit, the nine web previews within the
// external-search limit) on log text of 2 KiB, 1 MiB and 4 MiB (the default
// transform limit), beside one SHA-256 of the same UTF-8 bytes. One run, the
// facade with its default limits and copying allowed. Exit code 0 when the
// 4 MiB selection takes under 100 ms.

#include "benchtools.h"

#include "security/securitytools.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLocale>

#include <functional>

namespace {

constexpr qsizetype KiB = 1024;
constexpr double GoalMilliseconds = 100.0;
constexpr int TimeConversions = 8;
const QList<int> WebPreviews = {0, 1, 4, 5, 6, 7, 8, 9, 10};
const QList<int> DnsPreviews = {2, 3};

// Log lines with the indicators an investigator selects, cut to the size.
QString selection(qsizetype bytes)
{
    const QString line = QStringLiteral(
        "Alert 4711: beacon to hxxp://evil-updates[.]example/gate.php from 192.0.2.44, "
        "md5 9e107d9d372bb6826bd81d3542a419d6 first seen 1700000000\n");
    return line.repeated(bytes / line.size() + 1).left(bytes);
}

double millisecondsOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

struct Figures
{
    double status = 0;
    double times = 0;
    double previews = 0;
    int calls = 1;

    double total() const { return status + times + previews; }
};

// The calls in the order the entry's bindings make them.
Figures selectionChange(const SecurityTools &tools, const QString &text)
{
    Figures figures;
    QVariantMap status;
    figures.status = millisecondsOf([&] { status = tools.securitySelectedTextLimitStatus(text); });
    const bool transform = status.value(QStringLiteral("transformHashAllowed")).toBool();
    const bool external = status.value(QStringLiteral("externalSearchAllowed")).toBool();
    const QString locale = QLocale().name();
    if (transform) {
        figures.times = millisecondsOf([&] {
            for (int conversion = 0; conversion < TimeConversions; ++conversion)
                tools.securityTimeTransform(text, conversion, locale, 0);
        });
        figures.calls += TimeConversions;
    }
    QList<int> previews;
    if (external)
        previews += WebPreviews;
    if (transform)
        previews += DnsPreviews;
    figures.previews = millisecondsOf([&] {
        for (int option : previews)
            tools.securityInvestigationPreview(text, option);
    });
    figures.calls += int(previews.size());
    return figures;
}

QString ms(double value)
{
    return QString::number(value, 'f', 2) + QStringLiteral(" ms");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    SecurityTools tools;
    double largest = 0;
    for (const qsizetype bytes : {2 * KiB, 1024 * KiB, 4096 * KiB}) {
        const QString text = selection(bytes);
        const Figures figures = selectionChange(tools, text);
        const double hash = millisecondsOf([&] {
            QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
        });
        out() << bytes / KiB << " KiB: " << figures.calls << " calls " << ms(figures.total())
              << " (limit status " << ms(figures.status) << ", time conversions "
              << ms(figures.times) << ", previews " << ms(figures.previews) << "); SHA-256 "
              << ms(hash) << "; ratio " << QString::number(figures.total() / hash, 'f', 1)
              << "x" << Qt::endl;
        largest = figures.total();
    }
    out() << "goal: under " << GoalMilliseconds << " ms at 4096 KiB" << Qt::endl;
    return largest < GoalMilliseconds ? 0 : 1;
}
