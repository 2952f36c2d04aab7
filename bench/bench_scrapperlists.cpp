// The Facebook user-list parser on a list of 20,000 people, as a friends page
// of that length holds them: once on its thread count and once on the calling
// thread alone, both for the whole list as the scraper asks for it (finding the
// items in the page and parsing them) and for the parse of items found before.
//   bench_scrapperlists
// Reports the best time of each, the thread count and the speed-ups. Exit code
// 0 when both give the same rows in the same order and the whole list's
// speed-up is at least 0.7 times the thread count.

#include "benchtools.h"

#include "osint/facebookuserlist.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <limits>

namespace {

constexpr int Items = 20000;
constexpr int Rounds = 15;
constexpr double TargetPerThread = 0.7;
const QString ClosingMarker = QStringLiteral("</span></a></div><div class=");

// One person as the list shows them: picture, link, name and a line below,
// wrapped in the site's long class lists (about 1.4 KB).
QString item(int index)
{
    const QString classes = QStringLiteral(
        "x1i10hfl xjbqb8w x6umtig x1b1mbwd xaqea5y xav7gou x9f619 x1ypdohk xt0psk2 xe8uvvx "
        "xdj266r x11i5rnm xat24cr x1mh8g0r xexx8yu x4uap5 x18d9i69 xkhd6sd x16tdsg8 x1hl2dhg "
        "xggy1nq x1a2a7pz");
    return QStringLiteral(
               "<div class=\"x1n2onr6 x1ja2u2z %1\"><div class=\"%1\"><a aria-hidden=\"true\" "
               "class=\"%1\" href=\"https://www.facebook.com/person.%2\" role=\"link\" "
               "tabindex=\"-1\"><img alt=\"\" class=\"x1rg5ohu x5yr21d xl1xv1r xh8yej3\" "
               "src=\"https://scontent.xx.fbcdn.net/v/t39.30808-1/%2_n.jpg?stp=cp0&amp;_nc_ht="
               "scontent.xx\" /></a></div><div class=\"%1\"><a class=\"%1\" "
               "href=\"https://www.facebook.com/person.%2\" role=\"link\" tabindex=\"0\"><span "
               "class=\"x193iq5w xeuugli x13faqbe\" dir=\"auto\">Person Number %2</span></a>"
               "</div><div class=\"%1\"><span>%3 mutual friends</span></div></div>\n")
        .arg(classes)
        .arg(index)
        .arg(index % 97);
}

double seconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e9;
}

struct Pair
{
    double pooled = std::numeric_limits<double>::max();
    double sequential = std::numeric_limits<double>::max();

    double speedUp() const { return sequential / pooled; }
};

// Interleaved, so that a busy moment of the machine does not hit one way only.
// The rows are kept outside the timing: freeing the previous ones is no part
// of parsing.
Pair bestOf(const std::function<QList<FacebookUserList::Row>(int threads)> &work, int threads,
            QList<FacebookUserList::Row> &pooled, QList<FacebookUserList::Row> &sequential)
{
    Pair best;
    for (int round = 0; round < Rounds; ++round) {
        QList<FacebookUserList::Row> rows;
        best.pooled = std::min(best.pooled, seconds([&] { rows = work(threads); }));
        pooled.swap(rows);
        rows.clear();
        best.sequential = std::min(best.sequential, seconds([&] { rows = work(1); }));
        sequential.swap(rows);
    }
    return best;
}

QString milliseconds(double seconds)
{
    return QString::number(seconds * 1000, 'f', 2) + QStringLiteral(" ms");
}

void report(const char *what, const Pair &pair, int threads)
{
    out() << what << ": calling thread " << milliseconds(pair.sequential) << ", " << threads
          << " threads " << milliseconds(pair.pooled) << ", speed-up "
          << QString::number(pair.speedUp(), 'f', 2) << '\n';
}

bool sameRows(const QList<FacebookUserList::Row> &a, const QList<FacebookUserList::Row> &b)
{
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                      [](const FacebookUserList::Row &x, const FacebookUserList::Row &y) {
                          return x.whole == y.whole && x.link == y.link && x.name == y.name;
                      });
}

bool complete(const QList<FacebookUserList::Row> &rows)
{
    return rows.size() == Items
           && std::all_of(rows.cbegin(), rows.cend(),
                          [](const FacebookUserList::Row &row) { return row.whole; })
           && rows.last().name == QStringLiteral("Person Number %1").arg(Items - 1);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);

    QString html = QStringLiteral("<html><body><div role=\"main\">\n");
    for (int i = 0; i < Items; ++i)
        html += item(i);
    html += QStringLiteral("</div></body></html>");
    const QList<FacebookUserList::Slice> slices = FacebookUserList::slices(html, ClosingMarker);
    const int threads = FacebookUserList::threadCount();

    QList<FacebookUserList::Row> pooled;
    QList<FacebookUserList::Row> sequential;
    const Pair whole =
        bestOf([&html](int count) { return FacebookUserList::rows(html, ClosingMarker, count); },
               threads, pooled, sequential);
    const bool wholeSame = complete(pooled) && sameRows(pooled, sequential);
    const Pair parsed =
        bestOf([&slices](int count) { return FacebookUserList::parse(slices, count); }, threads,
               pooled, sequential);
    const bool same = wholeSame && complete(pooled) && sameRows(pooled, sequential);
    const double target = TargetPerThread * threads;

    out() << "items " << slices.size() << ", page " << html.size() / 1024
          << " K characters, best of " << Rounds << " rounds\n";
    report("finding and parsing", whole, threads);
    report("parsing found items", parsed, threads);
    out() << "target " << QString::number(target, 'f', 2) << " for finding and parsing\n"
          << "same rows in the same order: " << (same ? "yes" : "NO") << '\n';
    out().flush();
    return same && whole.speedUp() >= target ? 0 : 1;
}
