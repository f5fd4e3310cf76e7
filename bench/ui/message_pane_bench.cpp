// One refresh of a message pane that follows a full message list, as both
// main windows do every second at rest: four lines leave at the front, four
// come at the end, and the window paints. Beside it in the same run a plain
// QTreeWidget given the same lines the plain way (items taken and added, the
// newest selected). Only the ratios hold on a shared machine.
#include "frame/message_pane.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeWidget>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kNewPerRefresh = 4;

// At rest a refresh comes a second after the last one, its memory long out of
// the caches: each iteration first reads through more than the caches hold.
void EvictCaches(benchmark::State& state)
{
    static std::vector<std::uint64_t> other(std::size_t{64} << 20 >> 3, 1);
    state.PauseTiming();
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < other.size(); i += 8)
        sum += other[i]++;
    benchmark::DoNotOptimize(sum);
    state.ResumeTiming();
}

QStringList LineCells(std::uint64_t number)
{
    return {QStringLiteral("Info"),
            QStringLiteral("14:%1:%2.%3")
                .arg(number / 600 % 60, 2, 10, QLatin1Char('0'))
                .arg(number / 10 % 60, 2, 10, QLatin1Char('0'))
                .arg(number % 1000, 3, 10, QLatin1Char('0')),
            QStringLiteral("[I] Received 'General Data' %1 B").arg(600 + number % 97)};
}

class BenchPane : public frame::CMessagePaneView
{
public:
    BenchPane()
    {
        SetColumns({QStringLiteral("Type"), QStringLiteral("Time"), QStringLiteral("Messages")}, {8, 12, 80});
        resize(600, 240);
        show();
    }
    // The list now holds lines first..end-1; the pane reads what is new.
    void Advance(std::uint64_t first, std::uint64_t end)
    {
        const std::uint64_t from = NextLine(1);
        std::vector<sLine> lines;
        for (std::uint64_t n = from == 0 ? first : from; n < end; ++n)
            lines.push_back({n, LineCells(n)});
        ShowLines(1, from, first, end, lines);
    }

protected:
    void Refresh() override {}
};

void BM_MessagePaneRefresh(benchmark::State& state)
{
    const auto capacity = static_cast<std::uint64_t>(state.range(0));
    BenchPane pane;
    std::uint64_t end = capacity;
    pane.Advance(0, end);
    QApplication::processEvents();
    for (auto _ : state) {
        EvictCaches(state);
        end += kNewPerRefresh;
        pane.Advance(end - capacity, end);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_MessagePaneRefresh)->Arg(20)->Arg(150)->Arg(500)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void BM_PlainTreeRefresh(benchmark::State& state)
{
    const auto capacity = static_cast<std::uint64_t>(state.range(0));
    QTreeWidget tree;
    tree.setColumnCount(3);
    tree.setRootIsDecorated(false);
    tree.setUniformRowHeights(true);
    tree.resize(600, 240);
    tree.show();
    std::uint64_t end = 0;
    auto add = [&](std::uint64_t count) {
        QList<QTreeWidgetItem*> items;
        for (std::uint64_t i = 0; i < count; ++i)
            items.append(new QTreeWidgetItem(LineCells(end++)));
        tree.addTopLevelItems(items);
        QTreeWidgetItem* last = tree.topLevelItem(tree.topLevelItemCount() - 1);
        tree.setCurrentItem(last);
        tree.scrollToItem(last);
    };
    add(capacity);
    QApplication::processEvents();
    for (auto _ : state) {
        EvictCaches(state);
        for (int i = 0; i < kNewPerRefresh; ++i)
            delete tree.takeTopLevelItem(0);
        add(kNewPerRefresh);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_PlainTreeRefresh)->Arg(20)->Arg(150)->Arg(500)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

} // namespace
