// The progress of a run in the page's words.

// The best last opening slot is found first, by a search that settles most
// slots without evaluating them; the report's charts need every slot's
// figures, which come after.
export const REPORT_STEPS = ["the best simple rule for the answer",
                             "the report's clinic rules (every last opening slot and minimum use compared)",
                             "the report's 2,000 simulated runs of the sessions", "drawing the report"];
// With opened vials kept, the same clinic with them discarded at each
// session's end is computed too: its policies, for the answer, and its
// best rule, for the report.
export const KEEPING_STEPS = ["the same clinic with opened vials discarded at each session's end",
                              REPORT_STEPS[0],
                              "the best simple rule with opened vials discarded at each session's end",
                              ...REPORT_STEPS.slice(1)];

// The console's progress line ("Calculating... 42%") as [percent, words].
export function progressWords(line) {
    const shown = /(\d+)%$/.exec(line);
    return [shown ? Number(shown[1]) : 0,
            shown ? `Computing the policies: ${shown[1]}%` : line.replace(/^Calculating\.*\s*/, "Computing the policies ")];
}

// One of the steps after the five files (steps: 4, or 6 with opened vials
// kept), with its share done.
export function stepWords(step, percent, steps = REPORT_STEPS.length) {
    const names = steps === KEEPING_STEPS.length ? KEEPING_STEPS : REPORT_STEPS;
    return `Step ${step} of ${names.length}, ${names[step - 1]}: ${percent}%`;
}

// "Which vial size?": `done` of the sizes finished and, of the one under
// way (sizes[done]), its part (0 the policies, 1 the best rule, with
// rules) and that part's percent. The search for the best rule takes about
// twice the policies' work, so a size with rules is its policies' third and
// its rule's two thirds.
export function sweepStepWords(done, sizes, part = 0, percent = 0, rules = false) {
    const total = sizes.length;
    if (done >= total) {
        return [100, `Which vial size: all ${total} sizes done`];
    }
    const share = !rules ? percent / 100 : part === 0 ? percent / 300 : (100 + 2 * percent) / 300;
    const what = part === 0 ? "the policies" : "the best last opening slot";
    return [Math.floor((100 * (done + share)) / total),
            `Which vial size: ${sizes[done]}-dose vials (${done + 1} of ${total}), ${what}: ${percent}%`];
}

// An estimate of the time a step has left, from its share done and the
// time it has taken so far, as if it went on at the same pace: words, or ""
// while there is too little to go on (under 1% or 1 s).
export function timeLeftWords(percent, elapsedMs) {
    if (percent < 1 || percent >= 100 || elapsedMs < 1000) {
        return "";
    }
    const seconds = (elapsedMs * (100 - percent)) / percent / 1000;
    if (seconds < 10) {
        return "a few seconds left";
    }
    if (seconds < 60) {
        return `about ${Math.round(seconds / 5) * 5} s left`;
    }
    const minutes = Math.round(seconds / 60);
    return minutes < 60 ? `about ${minutes} min left` : `about ${Math.floor(minutes / 60)} h ${minutes % 60} min left`;
}
