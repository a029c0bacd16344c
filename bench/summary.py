#!/usr/bin/env python3
"""Prints one table of every benchmark's result against its reference, from the
JSON files Google Benchmark wrote (--benchmark_out) into one folder, plus the
memory figures. scripts/bench.sh runs the benchmarks and then this.

Usage: bench/summary.py FOLDER
Reads FOLDER/bench_writers.json, bench_writers_memory.json, bench_gif.json (and
bench_gif.txt for its memory table), bench_grab-WxH.json.
"""
import glob
import json
import os
import re
import sys

# What each timed family is compared with, in the same run.
REFERENCES = {
    "PNG": "Sub filter by hand, then zlib deflate level 7 of all rows",
    "JPEG": "libjpeg compressing the same 32-bit pixels, same quality",
    "BMP": "one write() of the same pixel bytes",
    "BMP file": "open, one write(), fsync, close of the same pixel bytes",
    "Invert": "a plain loop inverting every byte",
    "GIF": "web-palette mapping through a table plus giflib's LZW coder",
    "Grab": "one bare xcb_shm_get_image of the root window",
    "Print Screen": "maim | xclip -selection clipboard -t image/png",
}


# The targets set for the ratios (ours / reference) and for the memory a save of a
# 3840x2160 capture adds (MiB); GIF's memory target is computed by bench_gif.
RATIO_TARGETS = {"PNG": 1.05, "JPEG": 1.05, "GIF": 1.0, "BMP from": 1.5}
MEMORY_TARGETS = {"PNG": 1.0, "JPEG": 1.0}


def target_of(name, targets):
    for prefix, limit in targets.items():
        if name == prefix or name.startswith(prefix + " "):
            return limit
    return None


def verdict(value, limit):
    if limit is None:
        return ""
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
        entry["repetitions_seen"] = len(reps)
        merged.append(entry)
    return merged


def writer_rows(data):
    """bench_writers: each run carries ours_cpu_ms, ref_cpu_ms and ratio."""
    rows = []
    for b in runs(data):
        parts = [p for p in b["run_name"].split("/") if not p.startswith(("iterations:", "manual_time"))]
        family = parts[0][3:] if parts[0].startswith("BM_") else parts[0]
        numbers = [p for p in parts[1:] if p.isdigit()]
        words = [p for p in parts[1:] if not p.isdigit()]
        size = "x".join(numbers)
        variant = words[0] if words else ""
        if family == "Png":
            name, picture = "PNG", variant
        elif family == "Jpeg":
            picture, _, rest = variant.partition("_")
            name = "JPEG " + rest.replace("_with_assign", " with the copy")
        elif family == "Bmp":
            name, picture = "BMP from " + variant, "screenshot"
        elif family == "BmpFile":
            name, picture = "BMP file", "screenshot"
        elif family == "Invert":
            name, picture = "Invert", "screenshot"
        else:
            name, picture = family, variant
        rows.append((name, "%s %s" % (picture, size), b["ours_cpu_ms"], b["ref_cpu_ms"], b["ratio"], "cpu"))
    return rows


def gif_rows(data):
    """bench_gif: GifSave and GifReference per picture, medians of the repetitions."""
    medians = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name") == "median":
            kind, picture, size = b["run_name"].split("/")[:3]
            medians[(kind, picture, size)] = b["cpu_time"]
    rows = []
    for (kind, picture, size), ours in medians.items():
        if kind != "GifSave":
            continue
        ref = medians.get(("GifReference", picture, size))
        if ref:
            rows.append(("GIF", "%s %s" % (picture, size), ours, ref, ours / ref, "cpu"))
    return rows


def grab_rows(folder):
    rows = []
    for path in sorted(glob.glob(os.path.join(folder, "bench_grab-*.json"))):
        size = re.search(r"bench_grab-(\d+x\d+)\.json$", path).group(1)
        by = {b["run_name"].split("/")[0]: b for b in runs(load(path))}
        grab = by.get("X11GrabVsBare")
        if grab:
            rows.append(("Grab", "known picture %s" % size, grab["real_time"], grab["bare_ms"], grab["ratio"],
                         "wall"))
        hotkey, maim = by.get("HotkeyToImage"), by.get("MaimXclip")
        if hotkey and maim:
            rows.append(("Print Screen", "known picture %s" % size, hotkey["real_time"], maim["real_time"],
                         hotkey["real_time"] / maim["real_time"], "wall"))
    return rows


def memory_rows(data):
    rows = []
    for b in runs(data):
        parts = [p for p in b["run_name"].split("/") if not p.startswith("iterations:")]
        name = parts[0][len("BM_Memory"):] if parts[0].startswith("BM_Memory") else parts[0]
        name = re.sub(r"ToFile$", " to a file", name).replace("Png", "PNG").replace("Jpeg", "JPEG").replace(
            "Bmp", "BMP")
        picture = parts[1] if len(parts) > 1 else "screenshot"
        notes = []
        # The file's own bytes are not counted (the other writers' go to a sink that
        # keeps nothing); the JPEG object keeps its stream, so it is taken out here.
        counted = b["added_peak_MiB"]
        if "kept_stream_MiB" in b:
            counted = b["added_peak_MiB"] - b["kept_stream_MiB"]
            notes.append("the JPEG stream the object keeps %.2f, the rest %.2f"
                         % (b["kept_stream_MiB"], counted))
        limit = target_of(name, MEMORY_TARGETS)
        if limit is not None:
            notes.insert(0, "target %.2f MiB besides the file's bytes%s" % (limit, "" if counted <= limit else ": OVER"))
        rows.append((name, "%s 3840x2160" % picture, b["held_image_MiB"], b["added_peak_MiB"], "; ".join(notes)))
    return rows


def gif_memory_rows(path):
    """bench_gif prints its memory figures in a table after the timings."""
    rows = []
    if not os.path.exists(path):
        return rows
    with open(path) as f:
        lines = f.read().splitlines()
    for i, line in enumerate(lines):
        if line.startswith("picture") and "added MiB" in line:
            for row in lines[i + 1:]:
                cells = row.split()
                if len(cells) != 6:
                    break
                picture, added, limit = cells[0], float(cells[4]), float(cells[5])
                w, h = (int(v) for v in picture.split("/")[1].split("x"))
                held = 4.0 * w * h / 1048576  # the 32-bit capture it is given
                rows.append(("GIF", picture.replace("/", " "), held, added,
                             "target %.2f MiB (24-bit form + 1 byte a pixel + 1 MiB)%s" % (limit, ": OVER" if added > limit else "")))
    return rows


def table(header, rows, formats):
    cells = [header] + [[f % v if isinstance(v, float) else str(v) for f, v in zip(formats, row)] for row in rows]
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
    speed = []
    missing = []
    for name, rows_of in (("bench_writers.json", writer_rows), ("bench_gif.json", gif_rows)):
        data = load(os.path.join(folder, name))
        if data is None:
            missing.append(name)
        else:
            speed += rows_of(data)
    grab = grab_rows(folder)
    if not grab:
        missing.append("bench_grab-*.json")
    speed += grab

    print("Speed: ours against a reference timed in the same run (ratio = ours / reference; below 1 is faster)")
    speed = [row + (verdict(row[4], target_of(row[0], RATIO_TARGETS)),) for row in speed]
    print(table(["benchmark", "picture/size", "ours ms", "reference ms", "ratio", "time", "target"],
                speed, ["%s", "%s", "%.2f", "%.2f", "%.3f", "%s", "%s"]))
    print()
    print("References:")
    for name, what in REFERENCES.items():
        print("  %-13s %s" % (name, what))
    print("  (cpu: this thread's CPU time; wall: elapsed time; each figure the median of the repetitions)")

    memory = []
    data = load(os.path.join(folder, "bench_writers_memory.json"))
    if data is None:
        missing.append("bench_writers_memory.json")
    else:
        memory += memory_rows(data)
    memory += gif_memory_rows(os.path.join(folder, "bench_gif.txt"))
    print()
    print("Memory: the peak a save (or Invert) adds beyond the held image")
    print(table(["benchmark", "picture/size", "held image MiB", "added peak MiB", "notes"],
                memory, ["%s", "%s", "%.2f", "%.2f", "%s"]))
    if missing:
        print("\nmissing results: %s" % ", ".join(missing))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
