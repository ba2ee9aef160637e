#!/usr/bin/env python3
"""Checks a report page as a browser rendered it.

usage: check-rendered-report.py DOM.html SCREENSHOT.png VIALS SESSIONS

DOM.html is the document a headless browser dumped after loading the page,
SCREENSHOT.png its screenshot. The page must hold the two line charts with a
point for each policy and each starting stock 1..VIALS, every point with a
finite value, and the heat map with a cell for every session and vial count;
the screenshot must show a drawn page, not a blank one. Only the standard
library is used: the PNG is decoded with zlib.
"""
import math
import struct
import sys
import zlib
from html.parser import HTMLParser


class ChartCollector(HTMLParser):
    def __init__(self):
        super().__init__()
        self.charts = []          # ids of the svg charts, in page order
        self.current = None
        self.points = {}          # chart id -> list of (series, vials, value)
        self.cells = []           # (session, vials from, vials to, value)

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "svg" and "chart" in a.get("class", "").split():
            self.current = a.get("id")
            self.charts.append(self.current)
            self.points[self.current] = []
        elif tag == "circle" and a.get("class") == "point":
            self.points[self.current].append((a["data-series"], int(a["data-vials"]), float(a["data-value"])))
        elif tag == "rect" and a.get("class") == "cell":
            self.cells.append((int(a["data-session"]), int(a["data-vials-from"]), int(a["data-vials-to"]),
                               int(a["data-value"])))

    def handle_endtag(self, tag):
        if tag == "svg":
            self.current = None


def decode_png(path):
    """Returns (width, height, rows of pixel tuples) of an 8-bit, non-interlaced PNG."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    position, idat = 8, b""
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        position += 12 + length
    channels = {0: 1, 2: 3, 4: 2, 6: 4}[colour]
    if depth != 8 or interlace != 0:
        raise ValueError("only 8-bit, non-interlaced images are read")
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + predictor) & 0xFF
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def main():
    dom_path, png_path, vials, sessions = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    faults = []
    page = ChartCollector()
    page.feed(open(dom_path, encoding="utf-8").read())

    expected = ["vaccinations-by-stock", "vials-opened-by-stock", "close-threshold"]
    if page.charts != expected:
        faults.append(f"charts {page.charts}, expected {expected}")
    for chart in expected[:2]:
        points = page.points.get(chart, [])
        for series in ("optimal", "greedy"):
            got = sorted(v for s, v, _ in points if s == series)
            if got != list(range(1, vials + 1)):
                faults.append(f"{chart}: the {series} points are for vials {got}, expected 1..{vials}")
        if not all(math.isfinite(value) and value >= 0 for _, _, value in points):
            faults.append(f"{chart}: a point has no finite value")
    covered = {(session, d) for session, first, last, _ in page.cells for d in range(first, last + 1)}
    if covered != {(s, d) for s in range(1, sessions + 1) for d in range(1, vials + 1)}:
        faults.append(f"close-threshold: the cells cover {len(covered)} of {sessions * vials} session and vial pairs")

    width, height, rows = decode_png(png_path)
    colours = {pixel for row in rows[::2] for pixel in row[::2]}
    drawn = sum(1 for row in rows[::4] for pixel in row[::4] if pixel != (255, 255, 255))
    share = drawn / (len(rows[::4]) * len(rows[0][::4]))
    print(f"screenshot {width}x{height}: {len(colours)} distinct colours, {share:.1%} of it not white")
    if len(colours) < 50 or share < 0.03:
        faults.append("the screenshot looks blank")

    for fault in faults:
        print("FAULT:", fault)
    if faults:
        sys.exit(1)
    print(f"rendered page holds {len(page.charts)} charts, "
          f"{sum(len(p) for p in page.points.values())} points and {len(page.cells)} heat-map cells")


if __name__ == "__main__":
    main()
