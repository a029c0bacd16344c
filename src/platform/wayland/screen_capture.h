// The primary output's picture, copied by the compositor into our shared memory
// through the fastest capture protocol it offers.
#pragma once

#include <chrono>
#include <functional>

#include "image/bitmap.h"
#include "platform/wayland/shm_buffer.h"
#include "platform/wayland/shm_pixels.h"

namespace pixalune {

class WaylandConnection;
struct WaylandOutput;

enum class CaptureInterface { None, ImageCopyCapture, WlrScreencopy };

const char* captureInterfaceName(CaptureInterface which);

class WaylandScreenCapture {
public:
    explicit WaylandScreenCapture(WaylandConnection& connection) : connection_(connection) {}

    // ext-image-copy-capture where offered, else wlr-screencopy, else None.
    CaptureInterface captureInterface() const;

    // The primary output at its full pixel size, upright; the compositor draws the
    // cursor into it when `withCursor`, and leaves it out otherwise. Throws Exception
    // (a French message) when there is nothing to capture with or from, when the
    // compositor refuses or goes away, and when it does not answer in time.
    Bitmap captureOutput(bool withCursor);
    // The same into `into`. A picture in the held image's own layout keeps the shared
    // buffer the compositor wrote it into as its pixels; any other is converted into
    // `into`, written over in place when it already has the output's size and format
    // and shares its pixels with no other bitmap.
    void captureOutput(bool withCursor, Bitmap& into);
    // Shared buffers known to the compositor (at most ShmBufferPool::kKept).
    std::size_t keptBuffers() const { return buffers_.count(); }
    // Lets go of the buffers no picture uses (the compositor told at once, so that it
    // unmaps them too); the next capture makes one again.
    void releaseSpareBuffers();

    // How long one capture may wait for the compositor.
    void setTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }
    // Runs between the compositor's announcement of a frame and our copy request, so
    // that the end-to-end tests can take the output away at that moment.
    void setBeforeCopy(std::function<void()> hook) { beforeCopy_ = std::move(hook); }

private:
    // False when the compositor refused this frame (the output went away meanwhile).
    bool captureWithImageCopy(const WaylandOutput& output, bool withCursor, Bitmap& into);
    bool captureWithScreencopy(const WaylandOutput& output, bool withCursor, Bitmap& into);
    // The picture the compositor left in `buffer` into `into`.
    void takePicture(ShmBuffer& buffer, const ShmPicture& picture, Bitmap& into);

    WaylandConnection& connection_;
    ShmBufferPool buffers_;
    std::chrono::milliseconds timeout_{5000};
    std::function<void()> beforeCopy_;
};

namespace wayland_messages {
inline constexpr const char* kNoCaptureInterface =
    "Ce bureau n'offre aucune interface de capture d'écran : la capture est impossible";
inline constexpr const char* kNoOutput = "Aucun écran à capturer";
inline constexpr const char* kCaptureRefused = "Le compositeur Wayland a refusé la capture de l'écran";
inline constexpr const char* kCaptureNoAnswer = "Le compositeur Wayland ne répond pas à la capture de l'écran";
inline constexpr const char* kUnknownScreenFormat = "Format d'écran non géré";
}  // namespace wayland_messages

}  // namespace pixalune
