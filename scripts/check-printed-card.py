#!/usr/bin/env python3
"""Checks the wall card condensed for print, as a browser rendered it.

usage: check-printed-card.py DOM.html CARD.pdf

DOM.html is the report a headless browser dumped after loading it, CARD.pdf
the card printed alone. Every cell of the condensed card must show one slot,
its data-value, and the cells must cover every session and vial count once
(read from the page's parameters); each row's words must say, from the most
vials left down, exactly the slots of its cells, each clause up to the vial
count where its slot ends ("with more than X vials left, open a new vial for
any late patient; with X or fewer, stop opening after slot c"); the
headline must be true of every cell (above its stock every cell opens for
any late patient); the card must give its own figures beside the optimal
policy's and its loss at every session and stock, the cells marked beyond
the bound holding the states it says, at most 5% of them. The printed card
must hold the headline, the figures and the loss (and the words, where
they print).
"""
import re
import subprocess
import sys
from html.parser import HTMLParser


class CardCollector(HTMLParser):
    def __init__(self):
        super().__init__()
        self.parameters = {}  # data-parameter -> data-value
        self.cells = []       # (session from, session to, vials from, vials to, slot, text)
        self.lines = []       # (session from, session to, [(vials to, slot)])
        self.rule = None      # the headline's stock above which every cell opens for any late patient
        self.single = None    # the one slot of every cell, when the headline names one
        self.loss = None      # the card's loss: states listed, beyond the bound, in marked cells
        self.marked = []      # cells marked beyond the bound
        self.figures = {}     # (policy, metric) -> value, as the card gives them
        self.in_cell = None
        self.in_card = False
        self.words_printed = True

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        classes = a.get("class", "").split()
        if "data-parameter" in a:
            self.parameters[a["data-parameter"]] = a["data-value"]
        if a.get("id") == "threshold-card":
            self.in_card = True
        if not self.in_card:
            return
        if tag == "td" and "card-band" in classes:
            self.in_cell = [int(a["data-session-from"]), int(a["data-session-to"]), int(a["data-vials-from"]),
                            int(a["data-vials-to"]), int(a["data-value"]), ""]
            if a.get("data-beyond-bound") == "yes":
                self.marked.append(tuple(self.in_cell[:4]))
        elif tag == "ul" and "card-words" in classes:
            self.words_printed = "screen-only" not in classes
        elif tag == "li" and "data-session-from" in a:
            self.lines.append((int(a["data-session-from"]), int(a["data-session-to"]), []))
        elif tag == "span" and "card-clause" in classes:
            self.lines[-1][2].append((int(a["data-vials-to"]), int(a["data-value"])))
        elif a.get("data-field") == "card_rule":
            self.rule = int(a["data-open-above"])
            self.single = int(a["data-slot"]) if "data-slot" in a else None
        elif tag == "p" and "card-loss" in classes:
            self.loss = {key: int(a[key]) for key in ("data-states", "data-beyond", "data-marked-states")}
        elif tag == "span" and "data-policy" in a:
            self.figures[(a["data-policy"], a["data-metric"])] = float(a["data-value"])

    def handle_data(self, data):
        if self.in_cell is not None:
            self.in_cell[5] += data

    def handle_endtag(self, tag):
        if tag == "td" and self.in_cell is not None:
            self.cells.append(tuple(self.in_cell))
            self.in_cell = None
        elif tag == "section":
            self.in_card = False


def main():
    dom_path, pdf_path = sys.argv[1], sys.argv[2]
    card = CardCollector()
    card.feed(open(dom_path, encoding="utf-8").read())
    faults = []
    sessions, vials = int(card.parameters["sessions"]), int(card.parameters["vials"])
    slots = int(card.parameters["slots"])

    covered = {}
    for first, last, low, high, slot, text in card.cells:
        if text.strip() != str(slot):
            faults.append(f"cell of sessions {first}-{last}, vials {low}-{high} shows {text!r}, not one slot {slot}")
        for session in range(first, last + 1):
            for d in range(low, high + 1):
                if (session, d) in covered:
                    faults.append(f"session {session} with {d} vials is in two cells")
                covered[(session, d)] = slot
    if len(covered) != sessions * vials:
        faults.append(f"the cells cover {len(covered)} of {sessions * vials} session and vial pairs")

    rows = {}
    for first, last, low, high, slot, _ in card.cells:
        rows.setdefault((first, last), []).append((low, high, slot))
    if sorted(rows) != sorted((first, last) for first, last, _ in card.lines):
        faults.append(f"the words are for the sessions {[line[:2] for line in card.lines]}, the rows {sorted(rows)}")
    for first, last, clauses in card.lines:
        # From the most vials left down: each clause holds for the vial counts up to its own, above the next one's.
        said = []
        for low, high, slot in sorted(rows.get((first, last), []), reverse=True):
            if not said or said[-1][1] != slot:
                said.append((high, slot))
        if clauses != said:
            faults.append(f"sessions {first}-{last}: the words say {clauses}, the cells {said}")
    if card.rule is None or not (0 <= card.rule <= vials):
        faults.append("the card has no headline")
    else:
        # The headline true of every cell: above its stock each cell opens for any late patient.
        for first, last, low, high, slot, _ in card.cells:
            if high > card.rule and slot != slots:
                faults.append(f"cell of sessions {first}-{last}, vials {low}-{high} gives slot {slot} above the "
                              f"headline's {card.rule} vials")
            if card.single is not None and slot != card.single:
                faults.append(f"the headline names slot {card.single}, a cell gives {slot}")
    if card.loss is None:
        faults.append("the card does not give its loss at every session and stock")
    else:
        marked = sum((last - first + 1) * (high - low + 1) for first, last, low, high in card.marked)
        if marked != card.loss["data-marked-states"] or card.loss["data-states"] != sessions * vials:
            faults.append(f"the marked cells hold {marked} states, the card says {card.loss}")
        if marked > 0.05 * sessions * vials:
            faults.append(f"the marked cells hold {marked} of {sessions * vials} states, more than 5%")
    for policy in ("printed-card", "optimal", "last-slot"):
        for metric in ("vaccinations", "doses_wasted"):
            if (policy, metric) not in card.figures:
                faults.append(f"the card does not give the {metric} of {policy}")
    # From the planned start, no more lost than by the simple cards (the rule among them), to the printed hundredth.
    if card.figures.get(("printed-card", "vaccinations"), 0) < card.figures.get(("last-slot", "vaccinations"), 1) - 0.005:
        faults.append("the card printed vaccinates fewer than the rule")

    text = " ".join(subprocess.run(["pdftotext", pdf_path, "-"], check=True, capture_output=True,
                                   text=True).stdout.split())
    wanted = ["Followed as printed, this card vaccinates", "from any session and stock on this card, following it",
              "fewer vaccinations over the rest of the horizon than the best possible"]
    wanted.append("With more than" if 0 < card.rule < vials else "In every session" if card.rule == 0 else "depends on")
    first_words = re.sub(r"\s+", " ", "".join(CardWords.of(dom_path)[:1]))
    if first_words and card.words_printed:
        wanted.append(first_words[:60])
    for words in wanted:
        if words not in text:
            faults.append(f"the printed card does not say {words!r}")

    for fault in faults:
        print("FAULT:", fault)
    if faults:
        sys.exit(1)
    print(f"printed card: {len(card.cells)} cells of one slot each, {len(card.lines)} rows in words true of them, "
          f"the headline (every cell opens above {card.rule} vials), its loss ({card.loss}) and the card's figures "
          f"({card.figures[('printed-card', 'vaccinations')]:.2f} vaccinations against "
          f"{card.figures[('optimal', 'vaccinations')]:.2f} optimal and "
          f"{card.figures[('last-slot', 'vaccinations')]:.2f} by the rule)")


class CardWords(HTMLParser):
    """The text of each row's words, in order."""

    def __init__(self):
        super().__init__()
        self.lines = []
        self.inside = False

    def handle_starttag(self, tag, attrs):
        if tag == "li" and "data-session-from" in dict(attrs):
            self.inside = True
            self.lines.append("")

    def handle_endtag(self, tag):
        if tag == "li":
            self.inside = False

    def handle_data(self, data):
        if self.inside:
            self.lines[-1] += data

    @staticmethod
    def of(path):
        words = CardWords()
        words.feed(open(path, encoding="utf-8").read())
        return words.lines


if __name__ == "__main__":
    main()
