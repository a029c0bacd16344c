#include "output/gif/gif_trailer.h"

#include "output/byte_sink.h"

namespace pixalune {

void GifTrailer::saveToStream(ByteSink& sink) const
{
    sink.write(&kGifTrailerByte, 1);
}

}  // namespace pixalune
