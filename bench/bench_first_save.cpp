// The first save of a session against the tenth. Each run is a fresh process, so
// that the first save finds the process as the program's first save does: nothing
// written yet but the capture and the buffers the capture made ready.
//
//   bench_first_save FORMAT WIDTH HEIGHT     FORMAT: gif, jpeg (quality 100) or png
//
// prints one line of JSON: this thread's CPU time of the first save, of the tenth
// (each round a new capture, then a save through a new format object, as the Save
// command does), and the median of the format's reference (bench_references.h) timed
// in alternation with the saves after the first, its buffers made and written once
// after the first save (so that nothing the reference wrote can serve that save).
// scripts/bench.sh runs it several times per case; bench/summary.py takes medians.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_compare.h"
#include "bench_references.h"
#include "output/gif/gif_image.h"
#include "output/jpeg_image.h"
#include "output/png/png_image.h"
#include "output/save_buffers.h"

using namespace pixalune;
using namespace pixalune::bench;

namespace {

constexpr int kRounds = 10;

// The format's reference over `capture`, its buffers made and written once.
class Reference {
public:
    Reference(const std::string& format, const Bitmap& capture)
    {
        if (format == "png") png_ = std::make_unique<PngReference>(capture);
        if (format == "jpeg") jpeg_ = std::make_unique<JpegReference>(capture, 100);
        if (format == "gif") gif_ = std::make_unique<GifReference>(capture);
        run();
    }
    void run()
    {
        if (png_) png_->run();
        if (jpeg_) jpeg_->run();
        if (gif_) gif_->run();
    }

private:
    std::unique_ptr<PngReference> png_;
    std::unique_ptr<JpegReference> jpeg_;
    std::unique_ptr<GifReference> gif_;
};

void save(const std::string& format, Bitmap& held, ReservedSink& sink)
{
    sink.rewind();
    if (format == "png") {
        PngImage png;
        png.assign(held);
        png.saveToStream(sink);
    } else if (format == "jpeg") {
        JpegImage jpeg;
        jpeg.setQuality(100);
        jpeg.assign(held);
        jpeg.saveToStream(sink);
    } else {
        GifImage gif;
        gif.assign(held);
        gif.saveToStream(sink);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s gif|jpeg|png WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    const std::string format = argv[1];
    const int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
    if ((format != "gif" && format != "jpeg" && format != "png") || width <= 0 || height <= 0) {
        std::fprintf(stderr, "%s: unknown format or size\n", argv[0]);
        return 2;
    }
    // What the clipboard keeps of the capture; the held image shares its pixels.
    const Bitmap clipboard = makeScreenshotPicture(width, height);
    ReservedSink sink(worstFileSize(width, height));

    double first = 0, tenth = 0;
    Bitmap held;
    std::unique_ptr<Reference> reference;
    std::vector<double> referenceTimes;
    for (int round = 1; round <= kRounds; ++round) {
        held = Bitmap();
        held = clipboard;
        reserveSaveBuffers(width, height);  // as the main window does after each capture
        const double ms = timed([&] { save(format, held, sink); }).cpu * 1e3;
        if (round == 1) first = ms;
        if (round == kRounds) tenth = ms;
        if (!reference) reference = std::make_unique<Reference>(format, clipboard);
        else referenceTimes.push_back(timed([&] { reference->run(); }).cpu * 1e3);
    }
    const double referenceMedian = median(referenceTimes);
    std::printf("{\"format\": \"%s\", \"size\": \"%dx%d\", \"first_ms\": %.3f, \"tenth_ms\": %.3f, \"reference_ms\": %.3f}\n",
                format.c_str(), width, height, first, tenth, referenceMedian);
    return 0;
}
