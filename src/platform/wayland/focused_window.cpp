#include "platform/wayland/focused_window.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "errors/errors.h"
#include "platform/posix/deadline.h"
#include "platform/posix/unix_socket.h"
#include "platform/wayland/wayland_connection.h"

namespace pixalune {

namespace {

constexpr std::uint32_t kSwayGetTree = 4;
constexpr char kSwayMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr std::size_t kSwayHeader = sizeof kSwayMagic + 8;
// A tree of several megabytes is already far beyond any desktop's.
constexpr std::size_t kReplyLimit = std::size_t{64} << 20;

// A connected local socket, closed on every way out.
class LocalSocket {
public:
    LocalSocket(const std::string& path, std::chrono::milliseconds timeout)
        : deadline_(SteadyClock::now() + timeout), fd_(connectUnixSocket(path))
    {
        if (!fd_) fail();
    }

    void sendAll(const std::string& bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            wait(POLLOUT);
            const ssize_t n = send(fd_.get(), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) fail();
            done += static_cast<std::size_t>(n);
        }
    }

    // Reads until `complete` says the bytes are whole, or until the peer closes.
    std::string receive(const std::function<bool(const std::string&)>& complete)
    {
        std::string bytes;
        char chunk[65536];
        while (!complete(bytes)) {
            wait(POLLIN);
            const ssize_t n = recv(fd_.get(), chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) fail();
            if (n == 0) break;
            bytes.append(chunk, static_cast<std::size_t>(n));
            if (bytes.size() > kReplyLimit) fail();
        }
        return bytes;
    }

private:
    [[noreturn]] void fail() const { throw Exception(std::string("IPC: ") + std::strerror(errno ? errno : EPROTO)); }

    void wait(short events) const
    {
        switch (pollUntil(fd_.get(), events, deadline_)) {
        case PollResult::Ready: return;
        case PollResult::TimedOut: throw Exception("IPC: le compositeur ne répond pas");
        case PollResult::Failed: fail();
        }
    }

    SteadyClock::time_point deadline_;
    FileDescriptor fd_;
};

std::uint32_t readU32(const std::string& bytes, std::size_t at)
{
    std::uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

LayoutRect rectOf(const QJsonObject& o)
{
    return {o.value("x").toInt(), o.value("y").toInt(), o.value("width").toInt(), o.value("height").toInt()};
}

// The focused node of sway's tree, searched depth first through tiled and floating children.
QJsonObject focusedNode(const QJsonObject& node)
{
    if (node.value("focused").toBool()) return node;
    for (const char* children : {"nodes", "floating_nodes"})
        for (const QJsonValue& child : node.value(children).toArray()) {
            QJsonObject found = focusedNode(child.toObject());
            if (!found.isEmpty()) return found;
        }
    return {};
}

bool parseObject(const std::string& json, QJsonObject& out)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromRawData(json.data(), static_cast<qsizetype>(json.size())), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return false;
    out = doc.object();
    return true;
}

}  // namespace

bool swayFocusedFrame(const std::string& treeJson, LayoutRect& frame, std::string& why)
{
    QJsonObject tree;
    if (!parseObject(treeJson, tree)) {
        why = "sway's window tree could not be read";
        return false;
    }
    const QJsonObject node = focusedNode(tree);
    const QString type = node.value("type").toString();
    if (node.isEmpty() || (type != "con" && type != "floating_con")) {
        why = "sway has no focused window";
        return false;
    }
    LayoutRect r = rectOf(node.value("rect").toObject());
    // The title bar sits above the rectangle sway gives, which already holds the borders.
    const int titleHeight = node.value("deco_rect").toObject().value("height").toInt();
    if (titleHeight > 0) {
        r.y -= titleHeight;
        r.height += titleHeight;
    }
    if (r.width <= 0 || r.height <= 0) {
        why = "sway's focused window has no area";
        return false;
    }
    frame = r;
    return true;
}

bool hyprlandActiveWindowFrame(const std::string& activeWindowJson, LayoutRect& frame, std::string& why)
{
    QJsonObject window;
    if (!parseObject(activeWindowJson, window)) {
        why = "Hyprland's active window could not be read";
        return false;
    }
    const QJsonArray at = window.value("at").toArray();
    const QJsonArray size = window.value("size").toArray();
    if (at.size() != 2 || size.size() != 2) {
        why = "Hyprland has no active window";
        return false;
    }
    const LayoutRect r{at[0].toInt(), at[1].toInt(), size[0].toInt(), size[1].toInt()};
    if (r.width <= 0 || r.height <= 0) {
        why = "Hyprland's active window has no area";
        return false;
    }
    frame = r;
    return true;
}

std::string swayIpcRequest(const std::string& socketPath, std::uint32_t type, const std::string& payload,
                           std::chrono::milliseconds timeout)
{
    LocalSocket socket(socketPath, timeout);
    std::string message(kSwayMagic, sizeof kSwayMagic);
    const std::uint32_t header[2] = {static_cast<std::uint32_t>(payload.size()), type};
    message.append(reinterpret_cast<const char*>(header), sizeof header);
    socket.sendAll(message + payload);
    const std::string reply = socket.receive([](const std::string& bytes) {
        return bytes.size() >= kSwayHeader && bytes.size() >= kSwayHeader + readU32(bytes, sizeof kSwayMagic);
    });
    if (reply.size() < kSwayHeader || reply.compare(0, sizeof kSwayMagic, kSwayMagic, sizeof kSwayMagic) != 0 ||
        readU32(reply, sizeof kSwayMagic + 4) != type || reply.size() < kSwayHeader + readU32(reply, sizeof kSwayMagic))
        throw Exception("IPC: réponse de sway illisible");
    return reply.substr(kSwayHeader, readU32(reply, sizeof kSwayMagic));
}

namespace {

std::string hyprlandRequest(const std::string& request, std::chrono::milliseconds timeout)
{
    const char* signature = std::getenv("HYPRLAND_INSTANCE_SIGNATURE");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Recent versions keep the socket in the runtime directory, older ones in /tmp.
    std::string path = std::string(runtime ? runtime : "") + "/hypr/" + signature + "/.socket.sock";
    if (!runtime || access(path.c_str(), F_OK) != 0) path = std::string("/tmp/hypr/") + signature + "/.socket.sock";
    LocalSocket socket(path, timeout);
    socket.sendAll(request);
    return socket.receive([](const std::string&) { return false; });
}

}  // namespace

bool compositorFocusedFrame(LayoutRect& frame, std::string& why, std::chrono::milliseconds timeout)
{
    try {
        if (const char* sway = std::getenv("SWAYSOCK"); sway && *sway)
            return swayFocusedFrame(swayIpcRequest(sway, kSwayGetTree, "", timeout), frame, why);
        if (const char* hyprland = std::getenv("HYPRLAND_INSTANCE_SIGNATURE"); hyprland && *hyprland)
            return hyprlandActiveWindowFrame(hyprlandRequest("j/activewindow", timeout), frame, why);
    } catch (const Exception& e) {
        why = std::string("the compositor's IPC failed: ") + e.what();
        return false;
    }
    why = "this compositor does not tell where the focused window is (neither SWAYSOCK nor HYPRLAND_INSTANCE_SIGNATURE is set)";
    return false;
}

Rect outputPixelsOf(const LayoutRect& r, const WaylandOutput& output)
{
    const bool turned = (output.transform & 1) != 0;
    const int pixelWidth = turned ? output.pixelHeight : output.pixelWidth;
    const int pixelHeight = turned ? output.pixelWidth : output.pixelHeight;
    const int scale = std::max(1, output.scale);
    // Without xdg-output the layout size is the pixel size over the integer scale.
    const double logicalWidth = output.logicalWidth > 0 ? output.logicalWidth : static_cast<double>(pixelWidth) / scale;
    const double logicalHeight = output.logicalHeight > 0 ? output.logicalHeight : static_cast<double>(pixelHeight) / scale;
    const double sx = logicalWidth > 0 ? pixelWidth / logicalWidth : scale;
    const double sy = logicalHeight > 0 ? pixelHeight / logicalHeight : scale;
    auto px = [](double v) { return static_cast<std::int32_t>(std::lround(v)); };
    const double left = r.x - output.logicalX, top = r.y - output.logicalY;
    return {px(left * sx), px(top * sy), px((left + r.width) * sx), px((top + r.height) * sy)};
}

}  // namespace pixalune
