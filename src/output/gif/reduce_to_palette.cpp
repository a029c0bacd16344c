#include "output/gif/reduce_to_palette.h"

#include "app/errors.h"
#include "output/gif/color_lookup.h"
#include "output/gif/dither_engine.h"

namespace pixalune {

namespace {

void requireSupported(TReductionMethod method, TDitherMethod dither)
{
    if (method != rdWebPalette) throw GIFException("Unsupported reduction method");
    if (dither != dtNearest) throw GIFException("Unsupported dither method");
}

}  // namespace

TIndexedDIB ReduceToPalette(Bitmap& source, TReductionMethod method, TDitherMethod dither, int /*reductionColorBits*/,
                            const std::vector<Rgb>* /*customPalette*/)
{
    requireSupported(method, dither);

    const int width = source.width();
    const int height = source.height();
    TDIBReader reader(source);
    const std::vector<Rgb> palette = WebPalette();
    TNetscapeColorLookup lookup(palette);
    TDitherEngine<TNetscapeColorLookup> engine(width, lookup);
    TDIBWriter writer(width, height, palette);

    for (int y = 0; y < height; ++y) {
        engine.DitherRow(reader.ScanLine(y), writer.ScanLine(y));
        engine.NextLine();
    }
    return writer.Finish();
}

}  // namespace pixalune
