#include "platform/wayland/screen_capture.h"

#include <wayland-client.h>

#include <cstdio>
#include <vector>

#include "errors/errors.h"
#include "ext-image-capture-source-v1-client-protocol.h"
#include "ext-image-copy-capture-v1-client-protocol.h"
#include "platform/wayland/wayland_connection.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"

namespace pixalune {

namespace {

std::string formatName(std::uint32_t format)
{
    if (format == shm_format::ARGB8888) return "ARGB8888";
    if (format == shm_format::XRGB8888) return "XRGB8888";
    std::string s;
    for (int i = 0; i < 4; ++i) s += static_cast<char>((format >> (8 * i)) & 0xFF);
    return s;
}

std::size_t strideFor(int width, std::uint32_t format)
{
    return ((static_cast<std::size_t>(width) * static_cast<std::size_t>(shmBytesPerPixel(format)) + 3) / 4) * 4;
}

// --- ext-image-copy-capture -------------------------------------------------------

struct ImageCopyState {
    int width = 0, height = 0;
    std::vector<std::uint32_t> formats;
    bool constraintsDone = false;
    bool stopped = false;
    bool ready = false;
    bool failed = false;
    std::uint32_t failureReason = 0;
    int transform = 0;
};

const ext_image_copy_capture_session_v1_listener kSessionListener = {
    [](void* d, ext_image_copy_capture_session_v1*, uint32_t w, uint32_t h) {
        auto* s = static_cast<ImageCopyState*>(d);
        s->width = static_cast<int>(w);
        s->height = static_cast<int>(h);
    },
    [](void* d, ext_image_copy_capture_session_v1*, uint32_t format) {
        static_cast<ImageCopyState*>(d)->formats.push_back(format);
    },
    [](void*, ext_image_copy_capture_session_v1*, wl_array*) {},
    [](void*, ext_image_copy_capture_session_v1*, uint32_t, wl_array*) {},
    [](void* d, ext_image_copy_capture_session_v1*) { static_cast<ImageCopyState*>(d)->constraintsDone = true; },
    [](void* d, ext_image_copy_capture_session_v1*) { static_cast<ImageCopyState*>(d)->stopped = true; },
};

const ext_image_copy_capture_frame_v1_listener kFrameListener = {
    [](void* d, ext_image_copy_capture_frame_v1*, uint32_t transform) {
        static_cast<ImageCopyState*>(d)->transform = static_cast<int>(transform);
    },
    [](void*, ext_image_copy_capture_frame_v1*, int32_t, int32_t, int32_t, int32_t) {},
    [](void*, ext_image_copy_capture_frame_v1*, uint32_t, uint32_t, uint32_t) {},
    [](void* d, ext_image_copy_capture_frame_v1*) { static_cast<ImageCopyState*>(d)->ready = true; },
    [](void* d, ext_image_copy_capture_frame_v1*, uint32_t reason) {
        auto* s = static_cast<ImageCopyState*>(d);
        s->failed = true;
        s->failureReason = reason;
    },
};

// --- wlr-screencopy ----------------------------------------------------------------

struct ScreencopyState {
    bool hasShmBuffer = false;
    std::uint32_t format = 0;
    int width = 0, height = 0;
    std::size_t stride = 0;
    bool buffersDone = false;
    std::uint32_t flags = 0;
    bool ready = false;
    bool failed = false;
};

const zwlr_screencopy_frame_v1_listener kScreencopyListener = {
    [](void* d, zwlr_screencopy_frame_v1*, uint32_t format, uint32_t w, uint32_t h, uint32_t stride) {
        auto* s = static_cast<ScreencopyState*>(d);
        s->hasShmBuffer = true;
        s->format = format;
        s->width = static_cast<int>(w);
        s->height = static_cast<int>(h);
        s->stride = stride;
    },
    [](void* d, zwlr_screencopy_frame_v1*, uint32_t flags) { static_cast<ScreencopyState*>(d)->flags = flags; },
    [](void* d, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) { static_cast<ScreencopyState*>(d)->ready = true; },
    [](void* d, zwlr_screencopy_frame_v1*) { static_cast<ScreencopyState*>(d)->failed = true; },
    [](void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t, uint32_t) {},
    [](void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {},
    [](void* d, zwlr_screencopy_frame_v1*) { static_cast<ScreencopyState*>(d)->buffersDone = true; },
};

// Destroys a protocol object on every way out of a capture.
template <class T, void (*Destroy)(T*)>
struct Owned {
    T* p = nullptr;
    explicit Owned(T* object) : p(object) {}
    ~Owned()
    {
        if (p) Destroy(p);
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
};

}  // namespace

const char* captureInterfaceName(CaptureInterface which)
{
    switch (which) {
    case CaptureInterface::ImageCopyCapture: return "ext-image-copy-capture-v1";
    case CaptureInterface::WlrScreencopy: return "wlr-screencopy-unstable-v1";
    case CaptureInterface::None: break;
    }
    return "none";
}

void WaylandScreenCapture::releaseSpareBuffers()
{
    const std::size_t before = buffers_.count();
    buffers_.releaseFree();
    if (buffers_.count() != before && connection_.display()) wl_display_flush(connection_.display());
}

CaptureInterface WaylandScreenCapture::captureInterface() const
{
    if (connection_.imageCopyCapture() && connection_.outputCaptureSources()) return CaptureInterface::ImageCopyCapture;
    if (connection_.screencopy()) return CaptureInterface::WlrScreencopy;
    return CaptureInterface::None;
}

Bitmap WaylandScreenCapture::captureOutput(bool withCursor)
{
    Bitmap picture;
    captureOutput(withCursor, picture);
    return picture;
}

void WaylandScreenCapture::captureOutput(bool withCursor, Bitmap& picture)
{
    const CaptureInterface how = captureInterface();
    if (how == CaptureInterface::None) throw Exception(wayland_messages::kNoCaptureInterface);
    if (!connection_.shm()) throw Exception(wayland_messages::kNoCaptureInterface);
    // Outputs removed or added since the last capture are known before one is chosen.
    connection_.dispatchPending();
    // A refusal may come from the output leaving during the capture: once more on the
    // output that is then the primary one, never twice on the same.
    std::uint32_t refusedOutput = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const WaylandOutput* output = connection_.primaryOutput();
        if (!output) throw Exception(wayland_messages::kNoOutput);
        if (attempt > 0 && output->globalName == refusedOutput) break;
        // The output may be removed while its picture is awaited: only its name is kept.
        const std::uint32_t outputName = output->globalName;
        const bool done = how == CaptureInterface::ImageCopyCapture ? captureWithImageCopy(*output, withCursor, picture)
                                                                    : captureWithScreencopy(*output, withCursor, picture);
        if (done) return;
        refusedOutput = outputName;
        connection_.roundtrip(timeout_);
    }
    throw Exception(wayland_messages::kCaptureRefused);
}

bool WaylandScreenCapture::captureWithImageCopy(const WaylandOutput& output, bool withCursor, Bitmap& into)
{
    ImageCopyState state;
    Owned<ext_image_capture_source_v1, ext_image_capture_source_v1_destroy> source(
        ext_output_image_capture_source_manager_v1_create_source(connection_.outputCaptureSources(), output.output));
    // A session answers its first frame at once; later frames may wait for the screen
    // to change, so each capture has a session of its own.
    Owned<ext_image_copy_capture_session_v1, ext_image_copy_capture_session_v1_destroy> session(
        ext_image_copy_capture_manager_v1_create_session(
            connection_.imageCopyCapture(), source.p,
            withCursor ? EXT_IMAGE_COPY_CAPTURE_MANAGER_V1_OPTIONS_PAINT_CURSORS : 0));
    ext_image_copy_capture_session_v1_add_listener(session.p, &kSessionListener, &state);
    connection_.dispatchUntil([&] { return state.constraintsDone || state.stopped; }, timeout_,
                              wayland_messages::kCaptureNoAnswer);
    if (state.stopped) return false;
    std::uint32_t format = 0;
    if (!chooseShmFormat(state.formats, format)) {
        std::string offered;
        for (std::uint32_t f : state.formats) offered += (offered.empty() ? "" : ", ") + formatName(f);
        throw Exception(std::string(wayland_messages::kUnknownScreenFormat) + " : " + offered);
    }
    const std::size_t stride = strideFor(state.width, format);
    ShmBuffer& buffer = buffers_.freeBuffer(connection_.shm(), {format, state.width, state.height, stride});
    Owned<ext_image_copy_capture_frame_v1, ext_image_copy_capture_frame_v1_destroy> frame(
        ext_image_copy_capture_session_v1_create_frame(session.p));
    ext_image_copy_capture_frame_v1_add_listener(frame.p, &kFrameListener, &state);
    ext_image_copy_capture_frame_v1_attach_buffer(frame.p, buffer.buffer);
    ext_image_copy_capture_frame_v1_damage_buffer(frame.p, 0, 0, state.width, state.height);
    if (beforeCopy_) beforeCopy_();
    ext_image_copy_capture_frame_v1_capture(frame.p);
    connection_.dispatchUntil([&] { return state.ready || state.failed; }, timeout_, wayland_messages::kCaptureNoAnswer);
    if (state.failed) {
        // The buffer no longer fits (the output changed mode): made anew next time.
        if (state.failureReason == EXT_IMAGE_COPY_CAPTURE_FRAME_V1_FAILURE_REASON_BUFFER_CONSTRAINTS) buffers_.discard(buffer);
        return false;
    }
    takePicture(buffer, {buffer.data, format, state.width, state.height, stride, false, state.transform}, into);
    return true;
}

bool WaylandScreenCapture::captureWithScreencopy(const WaylandOutput& output, bool withCursor, Bitmap& into)
{
    ScreencopyState state;
    const int transform = output.transform;
    Owned<zwlr_screencopy_frame_v1, zwlr_screencopy_frame_v1_destroy> frame(
        zwlr_screencopy_manager_v1_capture_output(connection_.screencopy(), withCursor ? 1 : 0, output.output));
    zwlr_screencopy_frame_v1_add_listener(frame.p, &kScreencopyListener, &state);
    // Before version 3 the compositor announces its one shm buffer and nothing after it.
    const bool announcesEnd = zwlr_screencopy_frame_v1_get_version(frame.p) >= 3;
    connection_.dispatchUntil([&] { return state.failed || (announcesEnd ? state.buffersDone : state.hasShmBuffer); },
                              timeout_, wayland_messages::kCaptureNoAnswer);
    if (state.failed) return false;
    if (!state.hasShmBuffer) throw Exception(wayland_messages::kNoCaptureInterface);
    if (shmBytesPerPixel(state.format) == 0)
        throw Exception(std::string(wayland_messages::kUnknownScreenFormat) + " : " + formatName(state.format));
    ShmBuffer& buffer = buffers_.freeBuffer(connection_.shm(), {state.format, state.width, state.height, state.stride});
    if (beforeCopy_) beforeCopy_();
    zwlr_screencopy_frame_v1_copy(frame.p, buffer.buffer);
    connection_.dispatchUntil([&] { return state.ready || state.failed; }, timeout_, wayland_messages::kCaptureNoAnswer);
    if (state.failed) return false;
    takePicture(buffer,
                {buffer.data, state.format, state.width, state.height, state.stride,
                 (state.flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0, transform},
                into);
    return true;
}

// The compositor's rows, when they are the held image's, become its pixels where they
// are: the buffer is lent to the picture, and no capture writes into it until the
// last copy of the picture is gone. Their bytes without colour stay as the compositor
// left them; the picture says so instead of clearing them, which would take a pass
// over every pixel as long as the compositor's own copy.
void WaylandScreenCapture::takePicture(ShmBuffer& buffer, const ShmPicture& picture, Bitmap& into)
{
    if (shmRowsAreBitmapRows(picture)) {
        into = Bitmap::wrapping(picture.width, picture.height, PixelFormat::Bgrx32, buffers_.lend(buffer), true);
        return;
    }
    copyShmInto(picture, into);
}

}  // namespace pixalune
