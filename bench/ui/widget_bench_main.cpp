// The main of the widget benchmarks: an offscreen application in the Fusion
// style, so that every run draws the same pixels whatever the desktop.
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyleFactory>

#include "bench/bench_figures.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication app(argc, argv);
    return bench_figures::RunBenchmarks(argc, argv, argv[0]);
}
