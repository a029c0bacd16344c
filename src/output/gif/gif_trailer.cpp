#include "output/gif/gif_trailer.h"

#include "output/byte_sink.h"

namespace pixalune {

void TGIFTrailer::SaveToStream(ByteSink& sink) const
{
    sink.write(&GIFTrailerByte, 1);
}

}  // namespace pixalune
