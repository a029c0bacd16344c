#include "platform/wayland/data_control_clipboard.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <system_error>

#include "errors/errors.h"
#include "ext-data-control-v1-client-protocol.h"
#include "output/bmp_writer.h"
#include "output/byte_sink.h"
#include "output/png/clipboard_png.h"
#include "platform/wayland/pipe_writers.h"
#include "platform/wayland/wayland_connection.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace pixalune {

const std::vector<std::string>& ClipboardImageBytes::mimeTypes()
{
    static const std::vector<std::string> types = {"image/png", "image/bmp"};
    return types;
}

ClipboardImageBytes::ClipboardImageBytes(std::shared_ptr<const Bitmap> bitmap) : forms_(std::make_shared<Forms>())
{
    forms_->bitmap = std::move(bitmap);
}

ClipboardImageBytes::Bytes ClipboardImageBytes::encoded(const std::string& mimeType) const
{
    auto made = [](std::mutex& making, Bytes& kept, auto write) {
        std::lock_guard lock(making);
        if (!kept) {
            MemorySink sink;
            write(sink);
            kept = std::make_shared<const std::vector<std::uint8_t>>(sink.bytes());
        }
        return kept;
    };
    Forms& f = *forms_;
    if (mimeType == "image/png")
        return made(f.pngMaking, f.png, [&](MemorySink& sink) { writeClipboardPng(*f.bitmap, sink); });
    if (mimeType == "image/bmp") return made(f.bmpMaking, f.bmp, [&](MemorySink& sink) { writeBmp(*f.bitmap, sink); });
    return nullptr;
}

namespace {

// What is larger than this on the clipboard is not read.
constexpr std::size_t kReceiveLimit = std::size_t{512} << 20;

// The two protocols are the same messages under two names: the clipboard is written
// once over these.
struct ExtProtocol {
    using Manager = ext_data_control_manager_v1;
    using Device = ext_data_control_device_v1;
    using Source = ext_data_control_source_v1;
    using Offer = ext_data_control_offer_v1;
    using DeviceListener = ext_data_control_device_v1_listener;
    using SourceListener = ext_data_control_source_v1_listener;
    using OfferListener = ext_data_control_offer_v1_listener;
    static constexpr const char* kName = "ext-data-control-v1";
    static Manager* manager(WaylandConnection& c) { return c.extDataControl(); }
    static Device* device(Manager* m, wl_seat* seat) { return ext_data_control_manager_v1_get_data_device(m, seat); }
    static Source* source(Manager* m) { return ext_data_control_manager_v1_create_data_source(m); }
    static void offer(Source* s, const char* type) { ext_data_control_source_v1_offer(s, type); }
    static void setSelection(Device* d, Source* s) { ext_data_control_device_v1_set_selection(d, s); }
    static void receive(Offer* o, const char* type, int fd) { ext_data_control_offer_v1_receive(o, type, fd); }
    static void destroy(Device* d) { ext_data_control_device_v1_destroy(d); }
    static void destroy(Source* s) { ext_data_control_source_v1_destroy(s); }
    static void destroy(Offer* o) { ext_data_control_offer_v1_destroy(o); }
    static void listen(Device* d, const DeviceListener* l, void* data) { ext_data_control_device_v1_add_listener(d, l, data); }
    static void listen(Source* s, const SourceListener* l, void* data) { ext_data_control_source_v1_add_listener(s, l, data); }
    static void listen(Offer* o, const OfferListener* l, void* data) { ext_data_control_offer_v1_add_listener(o, l, data); }
};

struct WlrProtocol {
    using Manager = zwlr_data_control_manager_v1;
    using Device = zwlr_data_control_device_v1;
    using Source = zwlr_data_control_source_v1;
    using Offer = zwlr_data_control_offer_v1;
    using DeviceListener = zwlr_data_control_device_v1_listener;
    using SourceListener = zwlr_data_control_source_v1_listener;
    using OfferListener = zwlr_data_control_offer_v1_listener;
    static constexpr const char* kName = "wlr-data-control-unstable-v1";
    static Manager* manager(WaylandConnection& c) { return c.wlrDataControl(); }
    static Device* device(Manager* m, wl_seat* seat) { return zwlr_data_control_manager_v1_get_data_device(m, seat); }
    static Source* source(Manager* m) { return zwlr_data_control_manager_v1_create_data_source(m); }
    static void offer(Source* s, const char* type) { zwlr_data_control_source_v1_offer(s, type); }
    static void setSelection(Device* d, Source* s) { zwlr_data_control_device_v1_set_selection(d, s); }
    static void receive(Offer* o, const char* type, int fd) { zwlr_data_control_offer_v1_receive(o, type, fd); }
    static void destroy(Device* d) { zwlr_data_control_device_v1_destroy(d); }
    static void destroy(Source* s) { zwlr_data_control_source_v1_destroy(s); }
    static void destroy(Offer* o) { zwlr_data_control_offer_v1_destroy(o); }
    static void listen(Device* d, const DeviceListener* l, void* data) { zwlr_data_control_device_v1_add_listener(d, l, data); }
    static void listen(Source* s, const SourceListener* l, void* data) { zwlr_data_control_source_v1_add_listener(s, l, data); }
    static void listen(Offer* o, const OfferListener* l, void* data) { zwlr_data_control_offer_v1_add_listener(o, l, data); }
};

template <class P>
class Clipboard final : public DataControlClipboard {
public:
    Clipboard(WaylandConnection& connection, typename P::Manager* manager)
        : connection_(connection), manager_(manager), device_(P::device(manager, connection.seat()))
    {
        P::listen(device_, &kDeviceListener, this);
        // The first selection event comes right after the device is made.
        connection_.roundtrip(std::chrono::seconds(5));
    }

    ~Clipboard() override
    {
        dropSource();
        for (auto& [offer, types] : offers_) P::destroy(offer);
        if (device_) P::destroy(device_);
        connection_.flush();
    }

    const char* protocolName() const override { return P::kName; }

    void offer(std::shared_ptr<const Bitmap> bitmap) override
    {
        requireDevice();
        typename P::Source* source = P::source(manager_);
        auto state = std::make_unique<SourceState>(this, source, std::move(bitmap));
        P::listen(source, &kSourceListener, state.get());
        for (const std::string& type : ClipboardImageBytes::mimeTypes()) P::offer(source, type.c_str());
        P::setSelection(device_, source);
        // The source it replaces is cancelled by the compositor; nothing more is sent from it.
        dropSource();
        source_ = std::move(state);
        connection_.flush();
        // A failure here is met again, and said, when a program asks for the type; with
        // no thread to spare, the type is made when asked for, as the others are.
        try {
            writers_.run([bytes = source_->bytes] {
                try {
                    bytes.encoded(ClipboardImageBytes::kMadeAhead);
                } catch (const std::exception&) {
                }
            });
        } catch (const std::system_error&) {
        }
    }

    void clear() override
    {
        requireDevice();
        P::setSelection(device_, nullptr);
        dropSource();
        connection_.flush();
    }

    std::shared_ptr<const Bitmap> ownBitmap() const override
    {
        return source_ && !source_->cancelled ? source_->bytes.bitmap() : nullptr;
    }

    std::vector<std::string> selectionTypes() const override
    {
        if (ownBitmap()) return ClipboardImageBytes::mimeTypes();
        auto it = offers_.find(selection_);
        return it == offers_.end() ? std::vector<std::string>{} : it->second;
    }

    std::vector<std::uint8_t> receive(const std::string& mimeType, std::chrono::milliseconds timeout) override
    {
        // Our own content is not read back through a pipe that this same thread would have to fill.
        if (ownBitmap()) {
            auto bytes = source_->bytes.encoded(mimeType);
            return bytes ? *bytes : std::vector<std::uint8_t>{};
        }
        const std::vector<std::string> types = selectionTypes();
        if (!selection_ || std::find(types.begin(), types.end(), mimeType) == types.end()) return {};
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) < 0) throw EClipboardException();
        P::receive(selection_, mimeType.c_str(), fds[1]);
        close(fds[1]);
        try {
            connection_.flush();
            return readAll(fds[0], timeout);
        } catch (...) {
            close(fds[0]);
            throw;
        }
    }

    int transfersInProgress() override { return writers_.inProgress(); }

private:
    struct SourceState {
        SourceState(Clipboard* owner, typename P::Source* s, std::shared_ptr<const Bitmap> bitmap)
            : clipboard(owner), source(s), bytes(std::move(bitmap))
        {
        }
        Clipboard* clipboard;
        typename P::Source* source;
        ClipboardImageBytes bytes;
        bool cancelled = false;
    };

    void requireDevice() const
    {
        if (!device_) throw EClipboardException();
    }

    void dropSource()
    {
        if (source_) P::destroy(source_->source);
        source_.reset();
    }

    std::vector<std::uint8_t> readAll(int fd, std::chrono::milliseconds timeout)
    {
        const auto deadline = WaylandConnection::Clock::now() + timeout;
        std::vector<std::uint8_t> bytes;
        std::uint8_t chunk[65536];
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - WaylandConnection::Clock::now());
            pollfd p{fd, POLLIN, 0};
            const int ready = left.count() > 0 ? poll(&p, 1, static_cast<int>(left.count())) : 0;
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) throw EClipboardException();
            const ssize_t n = read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw EClipboardException();
            if (n == 0) break;
            if (bytes.size() + static_cast<std::size_t>(n) > kReceiveLimit) throw EClipboardException();
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
        close(fd);
        return bytes;
    }

    // --- events ------------------------------------------------------------------

    void onDataOffer(typename P::Offer* offer)
    {
        offers_[offer];
        P::listen(offer, &kOfferListener, this);
    }

    void onOfferType(typename P::Offer* offer, const char* type)
    {
        auto it = offers_.find(offer);
        if (it != offers_.end() && type) it->second.emplace_back(type);
    }

    // Each selection replaces the last one of its kind, whose offer is then dropped.
    void onSelection(typename P::Offer* offer, typename P::Offer*& current)
    {
        if (current && current != offer) forget(current);
        current = offer;
    }

    void forget(typename P::Offer* offer)
    {
        if (offers_.erase(offer)) P::destroy(offer);
    }

    void onFinished()
    {
        // The seat is gone: the clipboard can neither be set nor read any more.
        dropSource();
        for (auto& [offer, types] : offers_) P::destroy(offer);
        offers_.clear();
        selection_ = primary_ = nullptr;
        P::destroy(device_);
        device_ = nullptr;
    }

    static void onSend(SourceState* state, const char* mimeType, int fd)
    {
        const std::string type = mimeType ? mimeType : "";
        const auto& offered = ClipboardImageBytes::mimeTypes();
        if (std::find(offered.begin(), offered.end(), type) == offered.end()) {
            close(fd);
            return;
        }
        // The bytes are made, or waited for, by the thread that sends them: the event
        // loop goes on meanwhile. Nothing may unwind through the Wayland library's C
        // frames: a writer thread that cannot start leaves the reader with nothing.
        try {
            state->clipboard->writers_.start(fd, [bytes = state->bytes, type] {
                try {
                    return bytes.encoded(type);
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "pixalune: clipboard not sent as %s: %s\n", type.c_str(), e.what());
                    return ClipboardImageBytes::Bytes();
                }
            });
        } catch (const std::exception& e) {
            std::fprintf(stderr, "pixalune: clipboard not sent as %s: %s\n", type.c_str(), e.what());
        }
    }

    static void onCancelled(SourceState* state) { state->cancelled = true; }

    static inline const typename P::DeviceListener kDeviceListener = {
        [](void* d, typename P::Device*, typename P::Offer* offer) { static_cast<Clipboard*>(d)->onDataOffer(offer); },
        [](void* d, typename P::Device*, typename P::Offer* offer) {
            auto* c = static_cast<Clipboard*>(d);
            c->onSelection(offer, c->selection_);
        },
        [](void* d, typename P::Device*) { static_cast<Clipboard*>(d)->onFinished(); },
        [](void* d, typename P::Device*, typename P::Offer* offer) {
            auto* c = static_cast<Clipboard*>(d);
            c->onSelection(offer, c->primary_);
        },
    };
    static inline const typename P::SourceListener kSourceListener = {
        [](void* d, typename P::Source*, const char* type, int32_t fd) { onSend(static_cast<SourceState*>(d), type, fd); },
        [](void* d, typename P::Source*) { onCancelled(static_cast<SourceState*>(d)); },
    };
    static inline const typename P::OfferListener kOfferListener = {
        [](void* d, typename P::Offer* offer, const char* type) { static_cast<Clipboard*>(d)->onOfferType(offer, type); },
    };

    WaylandConnection& connection_;
    typename P::Manager* manager_;
    typename P::Device* device_;
    std::unique_ptr<SourceState> source_;
    std::map<typename P::Offer*, std::vector<std::string>> offers_;
    typename P::Offer* selection_ = nullptr;
    typename P::Offer* primary_ = nullptr;
    PipeWriters writers_;
};

}  // namespace

std::unique_ptr<DataControlClipboard> DataControlClipboard::create(WaylandConnection& connection)
{
    if (!connection.seat()) return nullptr;
    if (auto* m = ExtProtocol::manager(connection)) return std::make_unique<Clipboard<ExtProtocol>>(connection, m);
    if (auto* m = WlrProtocol::manager(connection)) return std::make_unique<Clipboard<WlrProtocol>>(connection, m);
    return nullptr;
}

}  // namespace pixalune
