// The progress of a run in the page's words.

export const REPORT_STEPS = ["the best simple rule for the answer (every last opening slot compared)",
                             "the report's 2,000 simulated runs of the sessions", "drawing the report"];

// The console's progress line ("Calculating... 42%") as [percent, words].
export function progressWords(line) {
    const shown = /(\d+)%$/.exec(line);
    return [shown ? Number(shown[1]) : 0,
            shown ? `Computing the policies: ${shown[1]}%` : line.replace(/^Calculating\.*\s*/, "Computing the policies ")];
}

// One of the report's three steps, with its share done.
export function stepWords(step, percent) {
    return `Step ${step} of 3, ${REPORT_STEPS[step - 1]}: ${percent}%`;
}

export function sweepStepWords(done, total) {
    return [Math.round((100 * done) / total), "Which vial size: " + done + " of " + total + " vial sizes done"];
}
