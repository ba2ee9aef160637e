#!/usr/bin/env python3
"""Checks a report page as a browser rendered it.

usage: check-rendered-report.py DOM.html SCREENSHOT.png VIALS SESSIONS [PRINT.pdf]

DOM.html is the document a headless browser dumped after loading the page,
SCREENSHOT.png its screenshot, PRINT.pdf the page as the browser prints it.
The page must hold the two line charts with a point for each policy and each
starting stock 1..VIALS, every point with a finite value, and a note on each
chart whose lines coincide; the heat map covering every session and vial
count once, and a legend with a swatch for exactly the slot values that
occur; the two charts against the last opening slot c with a point of the
rule and of the optimal reference for every c from the opening slots M to
the slots N (read from the page's parameters); the two spread charts with
the 5th to 95th percentile, the median and the mean of every simulated
policy; the chart of the advice against the true demand with a point of
every advice at every true demand of its table, each the table's figure; and the wall card with the same value as the heat map for every
session and vial count. The screenshot must show a drawn page, not a blank
one. In the printed page the card must stand whole on one A4 page. The PNG
is decoded with zlib; the PDF is read with poppler's pdfinfo and pdftotext.
"""
import math
import re
import struct
import subprocess
import sys
import zlib
from html.parser import HTMLParser

CARD_TITLE = "The card for the wall"
A4_POINTS = (595.28, 841.89)  # width and height in points


class ChartCollector(HTMLParser):
    def __init__(self):
        super().__init__()
        self.charts = []          # ids of the svg charts, in page order
        self.current = None
        self.points = {}          # chart id -> list of (series, vials, value)
        self.cells = []           # (first session, last session, vials from, vials to, value)
        self.swatches = []        # slot values of the heat map's legend
        self.card = []            # (first session, last session, vials from, vials to, value)
        self.coinciding = {}      # chart id -> number of starting stocks where its lines coincide
        self.parameters = {}      # data-parameter -> data-value
        self.marks = {}           # spread chart id -> list of (series, statistic, value)
        self.share = None         # the true demand of the table row being read
        self.demand_cells = {}    # (advice, share text) -> value, from the table of other demands
        self.demand_points = {}   # (series, share text) -> value, from its chart

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "svg" and "chart" in a.get("class", "").split():
            self.current = a.get("id")
            self.charts.append(self.current)
            self.points[self.current] = []
        elif tag == "circle" and a.get("class") == "point" and "data-share" in a:
            # The chart against the true demand carries each point's share of the planned demand.
            self.demand_points[(a["data-series"], a["data-share"])] = float(a["data-value"])
        elif tag == "tr" and "data-share" in a:
            self.share = a["data-share"]
        elif tag == "td" and self.share is not None and "data-advice" in a and "data-value" in a:
            self.demand_cells[(a["data-advice"], self.share)] = float(a["data-value"])
        elif tag == "circle" and a.get("class") == "point":
            # Charts by starting stock carry data-vials, those by last opening slot data-slot.
            at = a["data-vials"] if "data-vials" in a else a["data-slot"]
            self.points[self.current].append((a["data-series"], int(at), float(a["data-value"])))
        elif "data-statistic" in a and self.current is not None:
            self.marks.setdefault(self.current, []).append(
                (a["data-series"], a["data-statistic"], float(a["data-value"])))
        elif "data-parameter" in a:
            self.parameters[a["data-parameter"]] = a["data-value"]
        elif tag == "rect" and a.get("class") == "cell":
            self.cells.append((int(a["data-session-from"]), int(a["data-session-to"]), int(a["data-vials-from"]),
                               int(a["data-vials-to"]), int(a["data-value"])))
        elif tag == "rect" and a.get("class") == "swatch":
            self.swatches.append(int(a["data-value"]))
        elif "card-cell" in a.get("class", "").split():
            self.card.append((int(a["data-session-from"]), int(a["data-session-to"]), int(a["data-vials-from"]),
                              int(a["data-vials-to"]), int(a["data-value"])))
        elif tag == "p" and "coincide" in a.get("class", "").split():
            self.coinciding[a["data-chart"]] = int(a["data-coinciding"])

    def handle_endtag(self, tag):
        if tag == "svg":
            self.current = None
        elif tag == "tr":
            self.share = None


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


def pdf_text(path, page):
    text = subprocess.run(["pdftotext", "-f", str(page), "-l", str(page), path, "-"],
                          check=True, capture_output=True, text=True).stdout
    return " ".join(text.split())


def values_by_session_and_vials(cells, what, faults):
    """The value of every (session, vial count) the cells cover, each
    (first session, last session, vials from, vials to, value); a pair
    covered twice is a fault."""
    values = {}
    for first_session, last_session, first, last, value in cells:
        for session in range(first_session, last_session + 1):
            for d in range(first, last + 1):
                if (session, d) in values:
                    faults.append(f"{what}: session {session} with {d} vials is written twice")
                values[(session, d)] = value
    return values


def check_print(pdf_path, sessions, vials, faults):
    """The wall card, title to closing line, on one A4 page of the printed report."""
    info = subprocess.run(["pdfinfo", pdf_path], check=True, capture_output=True, text=True).stdout
    pages = int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))
    size = re.search(r"^Page size:\s+([\d.]+) x ([\d.]+) pts", info, re.M)
    if abs(float(size.group(1)) - A4_POINTS[0]) > 1 or abs(float(size.group(2)) - A4_POINTS[1]) > 1:
        faults.append(f"print: pages of {size.group(1)} x {size.group(2)} points, not A4")
    end = f"{sessions} sessions, 1\u2013{vials} vials in stock"
    texts = [pdf_text(pdf_path, page) for page in range(1, pages + 1)]
    with_title = [i + 1 for i, text in enumerate(texts) if CARD_TITLE in text]
    with_end = [i + 1 for i, text in enumerate(texts) if end in text]
    print(f"print: {pages} A4 pages, the card's title on {with_title}, its closing line on {with_end}")
    if len(with_title) != 1 or with_end != with_title:
        faults.append(f"print: the card does not stand whole on one page (title on pages {with_title}, "
                      f"closing line on pages {with_end})")
    elif with_title[0] == 1:
        faults.append("print: the card is not on a page of its own")


def main():
    dom_path, png_path, vials, sessions = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    pdf_path = sys.argv[5] if len(sys.argv) > 5 else None
    faults = []
    page = ChartCollector()
    page.feed(open(dom_path, encoding="utf-8").read())

    expected = ["vaccinations-by-stock", "vials-opened-by-stock", "close-threshold"]
    by_slot = ["vaccinations-by-last-slot", "doses-wasted-by-last-slot"]
    by_demand = ["vaccinations-by-true-demand"]
    spreads = ["vaccinations-spread", "doses-wasted-spread"]
    if page.charts != expected + by_slot + by_demand + spreads:
        faults.append(f"charts {page.charts}, expected {expected + by_slot + by_demand + spreads}")
    if not page.demand_cells or page.demand_points != page.demand_cells or \
            not all(math.isfinite(value) and value >= 0 for value in page.demand_points.values()):
        faults.append(f"vaccinations-by-true-demand: {len(page.demand_points)} points, the table "
                      f"{len(page.demand_cells)} figures, not the same advice, demands and values")
    opening, slots = int(page.parameters.get("opening_slots", -1)), int(page.parameters.get("slots", -1))
    for chart in by_slot:
        points = page.points.get(chart, [])
        for series in ("last-slot", "optimal"):
            got = sorted(c for s, c, _ in points if s == series)
            if got != list(range(opening, slots + 1)):
                faults.append(f"{chart}: the {series} points are for slots {got}, expected {opening}..{slots}")
        if not all(math.isfinite(value) and value >= 0 for _, _, value in points):
            faults.append(f"{chart}: a point has no finite value")
    for chart in spreads:
        marks = page.marks.get(chart, [])
        for series in ("optimal", "greedy", "last-slot"):
            got = sorted(statistic for s, statistic, _ in marks if s == series)
            if got != ["mean", "p5-p95", "p50"]:
                faults.append(f"{chart}: {series} has the marks {got}, expected the range, the median and the mean")
        if not all(math.isfinite(value) and value >= 0 for _, _, value in marks):
            faults.append(f"{chart}: a mark has no finite value")
    for chart in expected[:2]:
        points = page.points.get(chart, [])
        for series in ("optimal", "greedy"):
            got = sorted(v for s, v, _ in points if s == series)
            if got != list(range(1, vials + 1)):
                faults.append(f"{chart}: the {series} points are for vials {got}, expected 1..{vials}")
        if not all(math.isfinite(value) and value >= 0 for _, _, value in points):
            faults.append(f"{chart}: a point has no finite value")
    heat = values_by_session_and_vials(page.cells, "close-threshold", faults)
    if heat.keys() != {(s, d) for s in range(1, sessions + 1) for d in range(1, vials + 1)}:
        faults.append(f"close-threshold: the cells cover {len(heat)} of {sessions * vials} session and vial pairs")
    if page.swatches != sorted(set(heat.values())):
        faults.append(f"close-threshold: the legend shows {page.swatches}, the cells {sorted(set(heat.values()))}")
    card = values_by_session_and_vials(page.card, "card", faults)
    if card != heat:
        differing = sorted(key for key in heat.keys() | card.keys() if heat.get(key) != card.get(key))
        faults.append(f"card: {len(differing)} session and vial pairs differ from the heat map, first {differing[:3]}")
    # Lines that agree to a thousandth of their height at every stock lie on one another: a note must say so.
    for chart in expected[:2]:
        points = page.points.get(chart, [])
        value = {(series, v): x for series, v, x in points}
        top = max((x for _, _, x in points), default=0.0)
        close = all(abs(value.get(("optimal", v), -1) - value.get(("greedy", v), 1)) <= 1e-3 * top
                    for v in range(1, vials + 1))
        print(f"{chart}: the note says the lines coincide at {page.coinciding.get(chart, 0)} of {vials} stocks")
        if close and page.coinciding.get(chart) != vials:
            faults.append(f"{chart}: the lines lie on one another at every stock, yet no note says they coincide")

    width, height, rows = decode_png(png_path)
    colours = {pixel for row in rows[::2] for pixel in row[::2]}
    drawn = sum(1 for row in rows[::4] for pixel in row[::4] if pixel != (255, 255, 255))
    share = drawn / (len(rows[::4]) * len(rows[0][::4]))
    print(f"screenshot {width}x{height}: {len(colours)} distinct colours, {share:.1%} of it not white")
    if len(colours) < 50 or share < 0.03:
        faults.append("the screenshot looks blank")

    if pdf_path:
        check_print(pdf_path, sessions, vials, faults)

    for fault in faults:
        print("FAULT:", fault)
    if faults:
        sys.exit(1)
    print(f"rendered page holds {len(page.charts)} charts, "
          f"{sum(len(p) for p in page.points.values())} points, "
          f"{sum(len(m) for m in page.marks.values())} spread marks, {len(page.demand_points)} points against "
          f"the true demand, {len(page.cells)} heat-map cells, "
          f"{len(page.swatches)} legend swatches and {len(page.card)} card cells")


if __name__ == "__main__":
    main()
