// Screen grabbing on a real X display (run it under Xvfb: bench/run_bench_grab.py
// starts one at each size): the platform's grab of the whole root window into a
// held bitmap, against one bare xcb_shm_get_image of the root (counter "ratio"),
// timed in alternation. What a user waits for from the key to the clipboard and the
// window is measured from outside the program (bench/run_latency.py).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "platform/x11/x11_platform.h"
#include "platform/x11/xcb_util.h"
#include "ui/widgets/pictures.h"

namespace {

using namespace pixalune;

// A bare xcb_shm_get_image of the whole root into a segment of its own, nothing else.
class BareShmGetImage {
public:
    BareShmGetImage()
    {
        connection_ = xcb_connect(nullptr, &screenNumber_);
        screen_ = xcb::screenOf(connection_, screenNumber_);
        const std::size_t size = std::size_t{screen_->width_in_pixels} * screen_->height_in_pixels * 4;
        const int shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
        address_ = shmat(shmid, nullptr, 0);
        segment_ = xcb_generate_id(connection_);
        ok_ = !xcb::own(xcb_request_check(connection_, xcb_shm_attach_checked(connection_, segment_, shmid, 0)));
        shmctl(shmid, IPC_RMID, nullptr);
        if (ok_) grab();  // the first one also maps the segment's pages
    }
    ~BareShmGetImage()
    {
        if (ok_) xcb_shm_detach(connection_, segment_);
        shmdt(address_);
        xcb_disconnect(connection_);
    }
    bool ok() const { return ok_; }
    void grab()
    {
        auto reply = xcb::own(xcb_shm_get_image_reply(
            connection_,
            xcb_shm_get_image(connection_, screen_->root, 0, 0, screen_->width_in_pixels, screen_->height_in_pixels,
                              ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment_, 0),
            nullptr));
        benchmark::DoNotOptimize(reply.get());
    }

private:
    int screenNumber_ = 0;
    xcb_connection_t* connection_ = nullptr;
    const xcb_screen_t* screen_ = nullptr;
    void* address_ = nullptr;
    xcb_shm_seg_t segment_ = 0;
    bool ok_ = false;
};

double secondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The platform's grab of the whole screen into a held bitmap, timed against the bare
// request in alternation (the one that goes first changing each time), so that both
// see the same load on the machine. The time is the grab's; the counters give the
// bare request's and the ratio of the medians, in wall time: most of either is the
// server's work.
void X11GrabVsBare(benchmark::State& state, Screen& screen)
{
    const Rect whole{0, 0, screen.width(), screen.height()};
    Bitmap bitmap;
    // The first grabs also fill the pages of the segments that take turns.
    for (int i = 0; i < 3; ++i) bitmap = screen.grab(whole);
    BareShmGetImage bare;
    if (!bare.ok()) {
        state.SkipWithError("the server has no usable MIT-SHM");
        return;
    }
    std::vector<double> grabs, bares;
    bool bareFirst = true;
    for (auto _ : state) {
        double b = 0;
        if (bareFirst) b = secondsOf([&] { bare.grab(); });
        const double g = secondsOf([&] { bitmap = screen.grab(whole); });  // cannot fail: unread parts stay black
        if (!bareFirst) b = secondsOf([&] { bare.grab(); });
        bareFirst = !bareFirst;
        benchmark::DoNotOptimize(bitmap.data());
        state.SetIterationTime(g);
        grabs.push_back(g);
        bares.push_back(b);
    }
    state.counters["bare_ms"] = benchmark::Counter(median(bares) * 1000);
    state.counters["ours_ms"] = benchmark::Counter(median(grabs) * 1000);
    state.counters["ratio"] = benchmark::Counter(median(grabs) / median(bares));
    state.SetLabel(std::to_string(bitmap.width()) + "x" + std::to_string(bitmap.height()));
}

bool displayReachable()
{
    int screen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    const bool ok = !xcb_connection_has_error(c);
    xcb_disconnect(c);
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!displayReachable()) {
        std::printf("bench_grab: no X display to grab; skipped (bench/run_bench_grab.py runs it under Xvfb)\n");
        return 0;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    X11Platform x11(programIcon);

    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("X11GrabVsBare", [&x11](benchmark::State& state) { X11GrabVsBare(state, x11.screen()); })
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
