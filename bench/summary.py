#!/usr/bin/env python3
"""Prints one table of every benchmark's result against its reference, with the
target of each ratio and what each reference is, then the first save against the
tenth, the memory a save adds, and the end-to-end latency of Print Screen. Reads
what scripts/bench.sh leaves in one folder.

Usage: bench/summary.py FOLDER
Reads FOLDER/bench_writers.json, bench_writers_memory.json (Google Benchmark's
--benchmark_out), bench_first_save.jsonl (one line per run), bench_grab-WxH.json and
latency.json.
"""
import glob
import json
import os
import re
import statistics
import sys

# What each row is compared with, timed in the same run on the same pixels.
REFERENCES = {
    "PNG": "Sub filter by hand + one zlib level-7 deflate, into buffers made once",
    "PNG chunk CRC": "a table-driven CRC-32, 8 bytes a step (the hand-written one zlib's crc32() replaced)",
    "JPEG": "libjpeg on the same 32-bit pixels, same quality, into a buffer it keeps",
    "GIF": "web mapping by table + giflib's LZW coder (EGifPutLine), into a buffer it keeps",
    "BMP": "one gathered write of the header and the rows already in file order",
    "BMP from rgb565": "a plain 5-6-5 to 5-5-5 loop, rows bottom-up, into a buffer it keeps, then one gathered write",
    "BMP from bgrx32_capture": "a plain loop clearing each pixel's fourth byte, rows bottom-up, into a buffer it keeps, "
                               "then one gathered write",
    "BMP file": "open, one gathered write of the same bytes, fsync, close",
    "Invert": "a loop inverting 64-bit words of a buffer of the same size, compiled at -O3",
    "Clipboard PNG": "the saved file's PNG of the same picture (what a paste received before); "
                     "same pixels checked through libpng",
    "Invert vs Qt": "QImage::invertPixels on the same pixels",
    "Grab": "one bare xcb_shm_get_image of the root window",
}

# Targets for the ratios (ours / reference). A target given with a size holds for
# that size only; rows without one have none.
RATIO_TARGETS = {
    "PNG": 1.05, "JPEG": 1.05, "GIF": 1.0, "BMP from rgb565": 1.5, "PNG chunk CRC": 1.0,
    "Grab": (1.2, "3840x2160"),
    "Invert": 1.1, "Invert vs Qt": None, "BMP from bgrx32_capture": 1.1, "Clipboard PNG level 2": 0.5,
}
# The memory a save of a 3840x2160 capture may add (MiB); JPEG's (1 MiB beside its
# stream) and GIF's (its 24-bit form + 1 byte a pixel + 1 MiB) come with their rows.
MEMORY_TARGETS = {"PNG": 1.0}


def reference_of(name):
    for key in sorted(REFERENCES, key=len, reverse=True):
        if name == key or name.startswith(key + " "):
            return REFERENCES[key]
    return ""


def target_of(name, targets, picture=""):
    for prefix in sorted(targets, key=len, reverse=True):
        limit = targets[prefix]
        if name == prefix or name.startswith(prefix + " "):
            if isinstance(limit, tuple):
                limit, size = limit
                if not picture.endswith(size):
                    return None
            return limit
    return None


def verdict(value, limit):
    if limit is None:
        return "-"
    return "%.2f%s" % (limit, "" if value <= limit else "  OVER")


def load(path):
    if not os.path.exists(path):
        return None
    with open(path) as f:
        return json.load(f)


def runs(data):
    """One entry per benchmark: with repetitions, every number is the median of the
    repetitions' values."""
    groups = {}
    for b in data["benchmarks"]:
        if b.get("run_type") == "iteration" and not b.get("error_occurred"):
            groups.setdefault(b["run_name"], []).append(b)
    merged = []
    for name, reps in groups.items():
        entry = dict(reps[0])
        for key, value in reps[0].items():
            if isinstance(value, float):
                values = sorted(r[key] for r in reps)
                entry[key] = values[len(values) // 2]
        merged.append(entry)
    return merged


def writer_rows(data):
    """bench_writers: each run carries ours_cpu_ms, ref_cpu_ms, ratio, maybe same_output."""
    rows = []
    for b in runs(data):
        parts = [p for p in b["run_name"].split("/") if not p.startswith(("iterations:", "manual_time"))]
        family = parts[0][3:] if parts[0].startswith("BM_") else parts[0]
        numbers = [p for p in parts[1:] if p.isdigit()]
        words = [p for p in parts[1:] if not p.isdigit()]
        size = "x".join(numbers)
        variant = words[0] if words else ""
        picture = "screenshot"
        if family == "Png":
            name, picture = "PNG", variant
        elif family == "PngCrc":
            name, picture, size = "PNG chunk CRC", "%s chunks of 64 KiB" % size, ""
        elif family == "Jpeg":
            picture, _, rest = variant.partition("_")
            name = "JPEG " + rest.replace("_with_assign", " with the assignment")
        elif family == "Gif":
            name, picture = "GIF", variant
        elif family == "Bmp":
            name = "BMP from " + variant
        elif family == "BmpFile":
            name = "BMP file"
        elif family == "Invert":
            name = "Invert"
        elif family == "InvertQImage":
            name = "Invert vs Qt"
        elif family == "ClipboardPng":
            # level/width/height: the level goes into the name, the size stays the size
            name, size = "Clipboard PNG level %s" % numbers[0], "x".join(numbers[1:])
            picture = variant
            if "size_ratio" in b:
                picture += " (file %.2fx)" % b["size_ratio"]
        else:
            name = family
        same = b.get("same_output")
        rows.append((name, ("%s %s" % (picture, size)).strip(), b["ours_cpu_ms"], b["ref_cpu_ms"], b["ratio"], "cpu",
                     "-" if same is None else ("yes" if same >= 1 else "NO")))
    return rows


def grab_rows(folder):
    rows = []
    for path in sorted(glob.glob(os.path.join(folder, "bench_grab-*.json"))):
        size = re.search(r"bench_grab-(\d+x\d+)\.json$", path).group(1)
        by = {b["run_name"].split("/")[0]: b for b in runs(load(path))}
        grab = by.get("X11GrabVsBare")
        if grab:
            rows.append(("Grab", "known picture %s" % size, grab["ours_ms"], grab["bare_ms"], grab["ratio"], "wall", "-"))
    return rows


def first_save_rows(path):
    """bench_first_save: one JSON line per fresh process; medians per case."""
    if not os.path.exists(path):
        return None
    cases = {}
    with open(path) as f:
        for line in f:
            if line.strip():
                r = json.loads(line)
                cases.setdefault((r["format"], r["size"]), []).append(r)
    rows = []
    names = {"png": "PNG", "jpeg": "JPEG q100", "gif": "GIF"}
    for (fmt, size), runs_ in sorted(cases.items()):
        first = statistics.median(r["first_ms"] for r in runs_)
        tenth = statistics.median(r["tenth_ms"] for r in runs_)
        ref = statistics.median(r["reference_ms"] for r in runs_)
        name = names[fmt]
        limit = target_of(name, RATIO_TARGETS)
        rows.append((name, "screenshot %s" % size, len(runs_), first, tenth, ref, first / ref, tenth / ref,
                     first / tenth, verdict(max(first, tenth) / ref, limit)))
    return rows


def memory_rows(data):
    rows = []
    for b in runs(data):
        parts = [p for p in b["run_name"].split("/") if not p.startswith("iterations:")]
        name = parts[0][len("BM_Memory"):] if parts[0].startswith("BM_Memory") else parts[0]
        name = re.sub(r"ToFile$", " to a file", name).replace("Png", "PNG").replace("Jpeg", "JPEG q100").replace(
            "Bmp", "BMP").replace("Gif", "GIF")
        picture = parts[1] if len(parts) > 1 else "screenshot"
        first, tenth = b["first_added_peak_MiB"], b["added_peak_MiB"]
        notes = []
        if "limit_MiB" in b:
            own = max(first, tenth) + b["own_kept_MiB"]
            notes.append("24-bit form + index rows + added %.2f, limit %.2f%s"
                         % (own, b["limit_MiB"], "" if own <= b["limit_MiB"] else ": OVER"))
        elif "beside_stream_MiB" in b:
            beside = b["beside_stream_MiB"]
            notes.append("beside its stream buffer's growth %.2f, limit 1.00%s; stream %.2f in a buffer of %.2f"
                         % (beside, "" if beside <= 1.0 else ": OVER", b["stream_MiB"], b["stream_buffer_MiB"]))
        else:
            limit = target_of(name.split(" ")[0], MEMORY_TARGETS)
            if limit is not None:
                worst = max(first, tenth)
                notes.append("limit %.2f%s" % (limit, "" if worst <= limit else ": OVER"))
        if name == "Invert":
            notes.append("a copy of the held image (the clipboard keeps the capture as taken), in a block that waits")
        rows.append((name, "%s 3840x2160" % picture, first, tenth, b["kept_MiB"], b["growth_MiB"], "; ".join(notes)))
    return rows


def latency_rows(data):
    rows = []
    for r in data:
        rows.append((r["size"], r["png_ms"], r["bmp_ms"], r["window_ms"], r["maim_png_ms"], r["maim_bmp_ms"],
                     r["png_ms"] / r["maim_png_ms"], r["bmp_ms"] / r["maim_bmp_ms"], r["first_capture_png_ms"]))
    return rows


def table(header, rows, formats):
    cells = [header] + [[f % v if isinstance(v, (float, int)) and f != "%s" else str(v) for f, v in zip(formats, row)]
                        for row in rows]
    widths = [max(len(r[i]) for r in cells) for i in range(len(header))]
    out = []
    for n, r in enumerate(cells):
        line = "  ".join(c.ljust(w) if formats[i] == "%s" else c.rjust(w) for i, (c, w) in enumerate(zip(r, widths)))
        out.append(line.rstrip())
        if n == 0:
            out.append("  ".join("-" * w for w in widths))
    return "\n".join(out)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    folder = sys.argv[1]
    missing = []

    speed = []
    data = load(os.path.join(folder, "bench_writers.json"))
    if data is None:
        missing.append("bench_writers.json")
    else:
        speed += writer_rows(data)
    grab = grab_rows(folder)
    if not grab:
        missing.append("bench_grab-*.json")
    speed += grab
    print("Speed: ours against a reference timed in alternation in the same run (ratio = ours / reference;")
    print("below 1 is faster; cpu: this thread's CPU time, wall: elapsed time; medians)")
    speed = [row[:6] + (verdict(row[4], target_of(row[0], RATIO_TARGETS, row[1])), row[6], reference_of(row[0]))
             for row in speed]
    print(table(["benchmark", "picture/size", "ours ms", "reference ms", "ratio", "time", "target", "same bytes",
                 "reference"],
                speed, ["%s", "%s", "%.2f", "%.2f", "%.3f", "%s", "%s", "%s", "%s"]))

    first = first_save_rows(os.path.join(folder, "bench_first_save.jsonl"))
    print()
    if first is None:
        missing.append("bench_first_save.jsonl")
    else:
        print("First save of a session against the tenth (each a fresh process after a capture; CPU time;")
        print("reference as above; target: the format's, for the slower of the two)")
        print(table(["save", "picture/size", "runs", "first ms", "tenth ms", "reference ms", "first/ref", "tenth/ref",
                     "first/tenth", "target"],
                    first, ["%s", "%s", "%d", "%.2f", "%.2f", "%.2f", "%.3f", "%.3f", "%.3f", "%s"]))

    data = load(os.path.join(folder, "bench_writers_memory.json"))
    print()
    if data is None:
        missing.append("bench_writers_memory.json")
    else:
        print("Memory a save adds beyond the held image (MiB), at the first save after a capture and at the tenth")
        print("of ten capture-and-save rounds; kept: what the process keeps between saves (picture blocks waiting")
        print("for reuse, GIF index rows, JPEG stream buffer), made at the first capture; growth: bytes in use")
        print("after the tenth round less after the first")
        print(table(["save", "picture/size", "first added", "tenth added", "kept", "growth", "notes"],
                    memory_rows(data), ["%s", "%s", "%.2f", "%.2f", "%.2f", "%.2f", "%s"]))

    data = load(os.path.join(folder, "latency.json"))
    print()
    if data is None:
        missing.append("latency.json")
    else:
        print("Print Screen as a user waits for it (ms, medians): a separate X client presses Print through XTest and")
        print("times until it has read the whole image/png or image/bmp from the clipboard, or until the main window")
        print("is mapped and shows the capture; the reference starts `maim | xclip` instead and times the same read")
        print(table(["screen", "Print->png", "Print->bmp", "Print->window", "maim|xclip png", "maim|xclip bmp",
                     "png ratio", "bmp ratio", "first capture->png"],
                    latency_rows(data), ["%s", "%.1f", "%.1f", "%.1f", "%.1f", "%.1f", "%.3f", "%.3f", "%.1f"]))

    if missing:
        print("\nmissing results: %s" % ", ".join(missing))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
