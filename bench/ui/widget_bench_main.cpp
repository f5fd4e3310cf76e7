// The main of the widget benchmarks: an offscreen application in the Fusion
// style, so that every run draws the same pixels whatever the desktop.
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyleFactory>

#include "bench/bench_figures.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// The widget benchmarks time and compare; they check no answer.
int main(int argc, char** argv)
{
    // Made before the application, which makes its runtime folder in it.
    const bench_figures::run_folder folder;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication app(argc, argv);
    const std::string program = std::filesystem::path(argv[0]).filename().string();
    return bench_figures::RunBenchmarks(argc, argv, program.c_str(), {}, bench_figures::checks::nothing);
}
