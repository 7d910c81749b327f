// Relayout plus full paint of a 1920 x 1080 map of a generated tree of about a million
// entries, against a bare pass that fills the same tiles with one rectangle each (no bevels,
// no labels). Prints the medians and, at the end, the ratios of painting to the bare pass.
// Also the pointer moving over that map, as the window system delivers the moves, with the
// status bar following it.
#include "framework/ExFrameWnd.h"
#include "model/FolderNode.h"
#include "model/FolderTree.h"
#include "platform/StatusBar.h"
#include "platform/WndImpl.h"
#include "view/AppSettings.h"
#include "view/FolderView.h"

#include <QApplication>
#include <QMouseEvent>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr std::uint64_t kEntries = 1000000;

// The shape of a generated folder before it becomes a FolderNode.
struct GenFolder {
    std::vector<std::uint64_t> files;
    std::vector<GenFolder> folders;
};

// Breadth first, so that the entry budget spreads over the levels as on a real drive: each
// folder gets 1 .. 30 files (log-normal sizes, a few empty) and 0 .. 8 subfolders, down to
// depth 12.
GenFolder GenerateShape(std::uint64_t budget, std::uint64_t& made) {
    std::mt19937_64 rng(20240611);
    std::uniform_int_distribution<int> fileCount(1, 30);
    std::uniform_int_distribution<int> folderCount(0, 8);
    std::lognormal_distribution<double> fileSize(9.0, 2.8);
    std::uniform_int_distribution<int> percent(0, 99);
    GenFolder root;
    std::vector<std::pair<GenFolder*, int>> level = {{&root, 0}};
    made = 0;
    while (!level.empty() && made < budget) {
        std::vector<std::pair<GenFolder*, int>> next;
        for (auto [folder, depth] : level) {
            for (int i = fileCount(rng); i > 0 && made < budget; --i, ++made)
                folder->files.push_back(
                    percent(rng) < 4 ? 0 : static_cast<std::uint64_t>(fileSize(rng)) + 1);
            if (depth < 12 || folder == &root) {
                int n = folderCount(rng) + (folder == &root ? 8 : 0);
                for (int i = 0; i < n && made < budget; ++i, ++made)
                    folder->folders.emplace_back();
            }
        }
        for (auto [folder, depth] : level)
            for (GenFolder& child : folder->folders)
                next.emplace_back(&child, depth + 1);
        level.swap(next);
    }
    return root;
}

const char* const kExtensions[] = {".txt", ".so", ".png", ".h", ".cpp", ".json", ".log", ".mp4"};

void Fill(FolderNode* node, const GenFolder& shape, unsigned& serial) {
    char name[48];
    for (const GenFolder& child : shape.folders) {
        auto* sub = new FolderNode;
        Fill(sub, child, serial);
        int n = std::snprintf(name, sizeof name, "folder-%u", serial++);
        node->AddFolder(name, static_cast<std::uint32_t>(n), sub, false);
    }
    for (std::uint64_t size : shape.files) {
        int n = std::snprintf(name, sizeof name, "file-%u%s", serial, kExtensions[serial % 8]);
        ++serial;
        node->AddFile(nullptr, name, static_cast<std::uint32_t>(n), size, false);
    }
    node->SortBySize();
    node->Trim();
}

struct BenchFrame : CExFrameWnd {
    void PostNcDestroy() override {}
};

// One tree, one frame and one view for every benchmark of the run.
struct Scene {
    Scene() {
        GenFolder shape = GenerateShape(kEntries, entries);
        unsigned serial = 0;
        root = std::make_unique<FolderNode>();
        Fill(root.get(), shape, serial);
        frame.CreateFrame(nullptr, "Render benchmark", 100, nullptr, false);
        frame.SetWindowPos(nullptr, 0, 0, kWidth, kHeight, SWP_NOZORDER | SWP_NOMOVE);
        view.CreateView(&frame, false); // hidden: no copy to the screen in the figures
        // The status bar in a frame of its own, so that the map keeps the whole width.
        statusFrame.CreateFrame(nullptr, "Status", 100, nullptr, false);
        status.Create(&statusFrame, 2);
        frame.RecalcLayout();
        view.settings = &settings;
        view.statusBar = &status;
        view.shownFolder = root.get();
    }
    ~Scene() {
        view.SetDocument(nullptr);
        view.shownFolder = nullptr;
        view.ClearTiles();
        if (tree.root == root.get())
            tree.root = nullptr; // owned by `root`
        view.DestroyWindow();
        status.DestroyWindow();
        statusFrame.DestroyWindow();
        frame.DestroyWindow();
    }
    // The tree as the view's document, which the status bar's line needs.
    void Attach(int density) {
        settings.density = density;
        if (view.GetDocument() == nullptr) {
            tree.root = root.get();
            tree.rootPath = "/bench/";
            // As a scan leaves them: the counts of files and folders.
            std::vector<const FolderNode*> open{root.get()};
            while (!open.empty()) {
                const FolderNode* node = open.back();
                open.pop_back();
                for (std::uint32_t i = 0; i < node->count; ++i) {
                    if (node->children[i] != nullptr) {
                        ++tree.folderCount;
                        open.push_back(node->children[i]);
                    } else {
                        ++tree.fileCount;
                    }
                }
            }
            view.SetDocument(&tree);
        }
        view.Relayout();
    }
    // One pointer move to the client point, through the window system's event.
    void MoveTo(int x, int y) {
        const QPointF at(x, y);
        QWidget* w = view.Impl()->widget;
        QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(w, &move);
    }
    void Layout(int density) {
        settings.density = density;
        view.Relayout();
    }
    void Paint() {
        CWindowDC dc(&view);
        view.OnDraw(&dc);
    }
    void BareFill() {
        CWindowDC dc(&view);
        CBrush brush(RGB(255, 127, 127));
        for (const Tile* t = view.tileHead; t != nullptr; t = t->next) {
            CRect r(t->x, t->y, t->x + t->width + 1, t->y + t->height + 1);
            dc.FillRect(&r, &brush);
        }
    }
    // The same tiles painted without their names: what the labels cost is the difference.
    void PaintWithoutLabels() {
        CWindowDC dc(&view);
        view.PrepareDC(&dc);
        for (const Tile* t = view.tileHead; t != nullptr; t = t->next) {
            Tile bare = *t;
            bare.name = nullptr;
            view.DrawTile(&dc, &bare, t == view.selectedTile);
        }
    }
    void Count(benchmark::State& state) {
        std::int64_t tiles = 0, labels = 0;
        for (const Tile* t = view.tileHead; t != nullptr; t = t->next) {
            ++tiles;
            labels += t->name != nullptr;
        }
        state.counters["tiles"] = static_cast<double>(tiles);
        state.counters["labels"] = static_cast<double>(labels);
        state.counters["entries"] = static_cast<double>(entries);
        state.counters["w"] = view.GetWidth();
        state.counters["h"] = view.GetHeight();
    }

    std::uint64_t entries = 0;
    std::unique_ptr<FolderNode> root;
    CFolderTree tree;
    AppSettings settings;
    BenchFrame frame;
    BenchFrame statusFrame;
    CStatusBar status;
    CFolderView view;
};

// Made at the first benchmark, ended before the application object.
std::unique_ptr<Scene> g_scene;

Scene& TheScene() {
    if (!g_scene)
        g_scene = std::make_unique<Scene>();
    return *g_scene;
}

void BM_RelayoutAndPaint(benchmark::State& state) {
    Scene& s = TheScene();
    const int density = static_cast<int>(state.range(0));
    for (auto _ : state) {
        s.Layout(density);
        s.Paint();
    }
    s.Count(state);
}

void BM_RelayoutAndBareFill(benchmark::State& state) {
    Scene& s = TheScene();
    const int density = static_cast<int>(state.range(0));
    for (auto _ : state) {
        s.Layout(density);
        s.BareFill();
    }
    s.Count(state);
}

// Both passes in turns, so that a slower or faster spell of the machine (other work on it)
// weighs on both alike; the ratio of their times is the figure to judge. The second argument
// says whether each pass lays the map out anew (1) or paints the tiles of one layout (0).
void BM_PaintToBareRatio(benchmark::State& state) {
    Scene& s = TheScene();
    const int density = static_cast<int>(state.range(0));
    const bool relayout = state.range(1) != 0;
    s.Layout(density);
    double paint = 0, bare = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        if (relayout)
            s.Layout(density);
        s.Paint();
        auto t1 = std::chrono::steady_clock::now();
        if (relayout)
            s.Layout(density);
        s.BareFill();
        auto t2 = std::chrono::steady_clock::now();
        paint += std::chrono::duration<double, std::milli>(t1 - t0).count();
        bare += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    s.Count(state);
    const double n = static_cast<double>(state.iterations());
    state.counters["paint_ms"] = paint / n;
    state.counters["bare_ms"] = bare / n;
    state.counters["ratio"] = bare > 0 ? paint / bare : 0;
}

void BM_Relayout(benchmark::State& state) {
    Scene& s = TheScene();
    const int density = static_cast<int>(state.range(0));
    for (auto _ : state)
        s.Layout(density);
    s.Count(state);
}

void BM_PaintOnly(benchmark::State& state) {
    Scene& s = TheScene();
    s.Layout(static_cast<int>(state.range(0)));
    for (auto _ : state)
        s.Paint();
    s.Count(state);
}

// The first paint of a map: the label font made anew before each paint keeps no text shapes.
void BM_PaintFirstTime(benchmark::State& state) {
    Scene& s = TheScene();
    s.Layout(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        s.view.labelFont.CreateFont(-9, 0, 0, 0, FW_NORMAL, false, false, false, 0, 6, 0, 0, 0x22,
                                    "Small Fonts");
        state.ResumeTiming();
        s.Paint();
    }
    s.Count(state);
}

void BM_PaintWithoutLabels(benchmark::State& state) {
    Scene& s = TheScene();
    s.Layout(static_cast<int>(state.range(0)));
    for (auto _ : state)
        s.PaintWithoutLabels();
    s.Count(state);
}

void BM_BareFillOnly(benchmark::State& state) {
    Scene& s = TheScene();
    s.Layout(static_cast<int>(state.range(0)));
    for (auto _ : state)
        s.BareFill();
    s.Count(state);
}

// The pointer sweeping the map in steps of 7 pixels along rows 5 pixels apart: every move finds
// the tile under it and sets the status bar's line; nothing of the map is laid out or drawn.
void BM_PointerMove(benchmark::State& state) {
    Scene& s = TheScene();
    s.Attach(static_cast<int>(state.range(0)));
    const int w = s.view.GetWidth(), h = s.view.GetHeight();
    int x = 0, y = 0;
    std::int64_t moves = 0;
    for (auto _ : state) {
        s.MoveTo(x, y);
        ++moves;
        x += 7;
        if (x >= w) {
            x %= w;
            y = (y + 5) % h;
        }
    }
    s.Count(state);
    state.counters["moves"] = static_cast<double>(moves);
}

// A change of the tree (a delete) as the view takes it: relayout, title, the status bar's line
// for the shown folder, which counts the files and folders of the whole tree anew, and paint.
// Against BM_RelayoutAndPaint the difference is what the counts cost; the pointer moves that
// follow find them counted.
void BM_TreeChange(benchmark::State& state) {
    Scene& s = TheScene();
    s.Attach(static_cast<int>(state.range(0)));
    const bool recount = state.range(1) != 0;
    for (auto _ : state) {
        if (recount)
            ++s.tree.revision;
        s.view.OnUpdate(&s.tree);
    }
    s.Count(state);
}

#define QM_RENDER_BENCH(fn)                                                                        \
    BENCHMARK(fn)->Arg(0)->Arg(3)->Repetitions(7)->MinTime(0.2)->ReportAggregatesOnly(true)->Unit( \
        benchmark::kMillisecond)

QM_RENDER_BENCH(BM_RelayoutAndPaint);
QM_RENDER_BENCH(BM_RelayoutAndBareFill);
BENCHMARK(BM_PaintToBareRatio)
    ->Args({0, 1})
    ->Args({3, 1})
    ->Args({0, 0})
    ->Args({3, 0})
    ->Repetitions(7)
    ->MinTime(0.2)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
QM_RENDER_BENCH(BM_Relayout);
QM_RENDER_BENCH(BM_PaintOnly);
QM_RENDER_BENCH(BM_PaintFirstTime);
QM_RENDER_BENCH(BM_PaintWithoutLabels);
QM_RENDER_BENCH(BM_BareFillOnly);
BENCHMARK(BM_PointerMove)
    ->Arg(0)
    ->Arg(3)
    ->Repetitions(7)
    ->MinTime(0.2)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);
// The second argument: 1 for a tree that changed (its counts taken anew), 0 for a refresh of the
// same tree, as when the program becomes active.
BENCHMARK(BM_TreeChange)
    ->Args({0, 1})
    ->Args({0, 0})
    ->Repetitions(7)
    ->MinTime(0.2)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// The console report, plus the ratios of the medians printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, so a saved report stays plain text.
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                if (auto it = run.counters.find("ratio"); it != run.counters.end())
                    ratios[run.run_name.function_name + "/" + run.run_name.args] = it->second.value;
    }
    void PrintRatios() const {
        std::printf("\nPaint against the bare fill, medians of the two passes run in turns\n"
                    "(target: at most 3x at density 0 and 5x at density 3, with relayout):\n");
        for (const char* density : {"0", "3"})
            for (const char* relayout : {"1", "0"}) {
                auto it =
                    ratios.find(std::string("BM_PaintToBareRatio/") + density + "/" + relayout);
                if (it != ratios.end())
                    std::printf("  density %s, %s: %.2fx\n", density,
                                *relayout == '1' ? "relayout + paint / relayout + bare fill"
                                                 : "paint / bare fill, one layout        ",
                                it->second);
            }
    }

private:
    std::map<std::string, double> ratios;
};

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    QApplication app(argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    g_scene.reset();
    benchmark::Shutdown();
    return 0;
}
