#include "output/png/png_deflate.h"

#include <string>

namespace pixalune {

EPNGCompression::EPNGCompression(int zlibCode)
    : Exception("Erreur de compression PNG #" + std::to_string(zlibCode)), code_(zlibCode)
{
}

void pumpDeflate(z_stream& z, int flush, std::uint8_t* out, std::size_t outSize,
                 const std::function<void(const std::uint8_t*, std::size_t)>& full)
{
    for (;;) {
        if (z.avail_out == 0) {
            if (z.next_out != nullptr) full(out, outSize);
            z.next_out = out;
            z.avail_out = static_cast<uInt>(outSize);
        }
        const uInt inBefore = z.avail_in, outBefore = z.avail_out;
        const int rc = deflate(&z, flush);
        if (rc == Z_STREAM_END) {
            if (z.avail_out == 0) {  // the last bytes filled the block exactly
                full(out, outSize);
                z.next_out = out;
                z.avail_out = static_cast<uInt>(outSize);
            }
            return;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) throw EPNGCompression(rc);
        const bool progressed = z.avail_in != inBefore || z.avail_out != outBefore;
        if (flush == Z_NO_FLUSH && z.avail_in == 0 && z.avail_out != 0) return;
        if (!progressed && z.avail_out != 0) throw EPNGCompression(rc == Z_OK ? Z_BUF_ERROR : rc);
    }
}

}  // namespace pixalune
