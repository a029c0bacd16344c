#include "output/gif/gif_types.h"

namespace pixalune {

int bitsForColorCount(int count)
{
    if (count <= 0) return 0;
    int bits = 1;
    while ((1 << bits) < count) ++bits;
    return bits;
}

}  // namespace pixalune
