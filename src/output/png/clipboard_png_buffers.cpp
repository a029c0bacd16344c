// The clipboard PNG's kept buffers stand apart from its encoder: the idle release
// gives them back in every build, also where the encoder is not built (Windows).
#include "output/png/clipboard_png.h"

namespace pixalune {

KeptBytes& keptClipboardPngRows()
{
    static KeptBytes kept;
    return kept;
}

KeptBytes& keptClipboardPngStream()
{
    static KeptBytes kept;
    return kept;
}

}  // namespace pixalune
