"""Checks of saved image files against the screen they were captured from, shared
by the demo and the soak: decode with PIL (independent of the program's writers),
compare the pixels as each format allows, read back the JPEG quality."""
import os
import shutil
import tempfile
import time

# libjpeg's standard luminance quantization table (natural order).
STD_LUMINANCE = [16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55,
                 14, 13, 16, 24, 40, 57, 69, 56, 14, 17, 22, 29, 51, 87, 80, 62,
                 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92,
                 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99]

# How much further from the screen than libjpeg's own encoding (through PIL, same
# quality, 4:2:0 sampling) a JPEG may decode, in mean channel difference.
JPEG_MEAN_ERROR_MARGIN = 0.5


def web_colour(v):
    """A channel value mapped to the web palette's nearest level (0, 51, ..., 255)."""
    return 51 * ((v + 3) // 51)


def luminance_table(quality):
    scale = 5000 // quality if quality < 50 else 200 - 2 * quality
    return sorted(min(255, max(1, (v * scale + 50) // 100)) for v in STD_LUMINANCE)


def jpeg_quality(img):
    """The libjpeg quality whose luminance table the file carries, or None."""
    table = sorted(img.quantization[0])
    for quality in range(100, 0, -1):
        if luminance_table(quality) == table:
            return quality
    return None


class CheckFailed(AssertionError):
    pass


def keep_for_inspection(what, files=(), images=None):
    """Copies `files` and saves `images` (name -> PIL image) into a new folder that
    outlives the test's session, under $PIXALUNE_E2E_KEEP (default: the temporary
    folder's pixalune-e2e-kept); returns the folder, to be named in the failure."""
    root = os.environ.get("PIXALUNE_E2E_KEEP") or os.path.join(tempfile.gettempdir(), "pixalune-e2e-kept")
    os.makedirs(root, exist_ok=True)
    folder = tempfile.mkdtemp(prefix="%s-%s-" % (what, time.strftime("%Y%m%d-%H%M%S")), dir=root)
    for path in files:
        if os.path.exists(path):
            shutil.copy2(path, folder)
    for name, image in (images or {}).items():
        image.save(os.path.join(folder, name))
    return folder


def _compare(screen, pixels, expect):
    """Mean and largest per-channel difference between `pixels` and the screen,
    mapped through the 256-entry table `expect` first when given."""
    from PIL import ImageChops, ImageStat
    want = screen.point(expect * 3) if expect is not None else screen
    diff = ImageChops.difference(want, pixels)
    worst = max(high for _, high in diff.getextrema())
    mean = sum(ImageStat.Stat(diff).mean) / 3
    return mean, worst


def _reference_jpeg(screen, quality):
    """The screen through libjpeg (PIL), at `quality` with 4:2:0 sampling, decoded."""
    import io
    from PIL import Image
    buf = io.BytesIO()
    screen.save(buf, "JPEG", quality=quality, subsampling=2)
    buf.seek(0)
    with Image.open(buf) as ref:
        return ref.convert("RGB")


_WEB_TABLE = [web_colour(v) for v in range(256)]


def check_saved(path, screen, fmt, quality=None, exact=True, jpeg_largest_from_reference=None):
    """Decodes `path` and checks it against `screen` (a PIL RGB image): its format,
    its size, and its pixels (BMP and PNG exact, GIF the web-palette colours, JPEG
    within a mean error and with the quality's tables; with
    `jpeg_largest_from_reference`, no channel further than that from libjpeg's own
    encoding either). `exact` False checks format, size and a complete decode only.
    Returns a one-line description; raises CheckFailed on any mismatch."""
    from PIL import Image
    size = os.path.getsize(path)
    try:
        with Image.open(path) as img:
            img.load()  # a truncated file fails here
            found = img.format
            dims = img.size
            mode = img.mode
            q = jpeg_quality(img) if found == "JPEG" else None
            pixels = img.convert("RGB")
    except Exception as e:  # noqa: BLE001 - any decoder complaint is the finding
        raise CheckFailed("%s does not decode: %s" % (path, e))
    if found != fmt:
        raise CheckFailed("%s is %s, not %s" % (path, found, fmt))
    if dims != screen.size:
        raise CheckFailed("%s is %dx%d, the screen %dx%d" % ((path,) + dims + screen.size))
    if fmt == "JPEG" and q != quality:
        raise CheckFailed("%s has the tables of quality %s, not %s" % (path, q, quality))
    text = "%s %dx%d %s, %d bytes" % (fmt, dims[0], dims[1], mode, size)
    if fmt == "JPEG":
        text += ", quality %d" % q
    if not exact:
        return text
    if fmt in ("BMP", "PNG"):
        mean, worst = _compare(screen, pixels, None)
        if worst:
            from PIL import ImageChops
            box = ImageChops.difference(screen.convert("RGB"), pixels).getbbox()
            raise CheckFailed("%s differs from the screen (largest difference %d, within the box %s)"
                              % (path, worst, box))
        text += ", pixels identical to the screen"
    elif fmt == "GIF":
        mean, worst = _compare(screen, pixels, _WEB_TABLE)
        if worst:
            raise CheckFailed("%s differs from the screen's web-palette colours (largest %d)" % (path, worst))
        text += ", pixels equal the screen's web-palette colours"
    else:
        mean, worst = _compare(screen, pixels, None)
        reference_pixels = _reference_jpeg(screen, quality)
        reference = _compare(screen, reference_pixels, None)[0]
        if mean > reference + JPEG_MEAN_ERROR_MARGIN:
            raise CheckFailed("%s: mean error %.2f from the screen, libjpeg's own %.2f" % (path, mean, reference))
        text += ", mean channel error %.2f from the screen (libjpeg's own: %.2f)" % (mean, reference)
        if jpeg_largest_from_reference is not None:
            largest = _compare(reference_pixels, pixels, None)[1]
            if largest > jpeg_largest_from_reference:
                raise CheckFailed("%s: a channel %d from libjpeg's own encoding, more than %d"
                                  % (path, largest, jpeg_largest_from_reference))
            text += ", at most %d from libjpeg's own" % largest
    return text
