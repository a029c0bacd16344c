// Screen grabbing on a real X display (run it under Xvfb: bench/run_bench_grab.py
// starts one at each size). Each measure has its reference in the same run:
//   X11Grab          the platform's grab of the whole root window into a held bitmap,
//   BareShmGetImage  one xcb_shm_get_image of the root into a segment, nothing else;
//   HotkeyToImage    the Print Screen handler from the hotkey to the image on the
//                    clipboard and in Image1,
//   MaimXclip        `maim | xclip -selection clipboard -t image/png`.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <spawn.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/run_state.h"
#include "capture/form2.h"
#include "platform/x11/x11_platform.h"
#include "platform/x11/xcb_util.h"
#include "ui/form1.h"

extern char** environ;

namespace {

using namespace pixalune;

void X11Grab(benchmark::State& state)
{
    Platform& p = platform();
    Bitmap bitmap(p.screenWidth(), p.screenHeight(), p.screenFormat());
    p.grabScreen(bitmap, 0, 0);  // the first one also sets up the shared segments
    for (auto _ : state) {
        p.grabScreen(bitmap, 0, 0);  // cannot fail: unreadable parts stay black
        benchmark::DoNotOptimize(bitmap.data());
    }
    state.SetLabel(std::to_string(bitmap.width()) + "x" + std::to_string(bitmap.height()));
}

void BareShmGetImage(benchmark::State& state)
{
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    const xcb_screen_t* screen = xcb::screenOf(c, screenNumber);
    const std::size_t size = std::size_t{screen->width_in_pixels} * screen->height_in_pixels * 4;
    const int shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    void* address = shmat(shmid, nullptr, 0);
    const xcb_shm_seg_t seg = xcb_generate_id(c);
    auto error = xcb::own(xcb_request_check(c, xcb_shm_attach_checked(c, seg, shmid, 0)));
    shmctl(shmid, IPC_RMID, nullptr);
    auto grab = [&] {
        return xcb::own(xcb_shm_get_image_reply(
            c, xcb_shm_get_image(c, screen->root, 0, 0, screen->width_in_pixels, screen->height_in_pixels, ~0u,
                                 XCB_IMAGE_FORMAT_Z_PIXMAP, seg, 0),
            nullptr));
    };
    if (error) {
        state.SkipWithError("the server has no usable MIT-SHM");
    } else {
        grab();  // the first one also maps the segment's pages
        for (auto _ : state) {
            auto reply = grab();
            benchmark::DoNotOptimize(reply.get());
            benchmark::DoNotOptimize(static_cast<volatile std::uint8_t*>(address)[size / 2]);
        }
        xcb_shm_detach(c, seg);
    }
    shmdt(address);
    xcb_disconnect(c);
}

void HotkeyToImage(benchmark::State& state)
{
    TForm1* form = Form1();
    for (auto _ : state) {
        try {
            form->WMHotKey(form->HotkeyFullAtom);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
        benchmark::DoNotOptimize(form->Image1->picture().data());
    }
    state.SetLabel(std::to_string(form->Image1->picture().width()) + "x" +
                   std::to_string(form->Image1->picture().height()));
}

int runShell(const char* command)
{
    pid_t pid = 0;
    const char* argv[] = {"/bin/sh", "-c", command, nullptr};
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs last: the xclip it leaves behind serves the clipboard until the display ends.
void MaimXclip(benchmark::State& state)
{
    for (auto _ : state)
        if (runShell("maim | xclip -selection clipboard -t image/png") != 0) {
            state.SkipWithError("maim or xclip failed");
            break;
        }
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
    X11Platform x11;
    setPlatform(&x11);
    resetRunState();
    auto form1 = std::make_unique<TForm1>();
    setForm1(form1.get());
    form1->FormCreate();
    auto form2 = std::make_unique<TForm2>();
    setForm2(form2.get());
    form2->FormCreate();

    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("BareShmGetImage", BareShmGetImage)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("X11Grab", X11Grab)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("HotkeyToImage", HotkeyToImage)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("MaimXclip", MaimXclip)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    form1->FormDestroy();
    setForm2(nullptr);
    setForm1(nullptr);
    form2.reset();
    form1.reset();
    setPlatform(nullptr);
    return 0;
}
