// The baseline of bench_browserstartup: a program that only starts the web
// engine's application object, as sablonet-browser does, and exits.
#include <QApplication>
#include <QtWebEngineQuick>

int main(int argc, char *argv[])
{
    QtWebEngineQuick::initialize();
    QApplication application(argc, argv);
    return 0;
}
