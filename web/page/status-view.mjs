// The status line: the progress bar, the step in words with an estimate of
// the time it has left, and Cancel. While the worker computes it stays on
// the screen, at its foot, wherever the page is scrolled to (the answer is
// brought into view while the rule and the report are still being made).
import { $ } from "./dom.mjs";
import { timeLeftWords } from "./progress.mjs";

export class StatusLine {
    constructor() {
        this.bar = $("progress");
        this.text = $("progress-text");
        this.left = $("progress-left");
        this.runButton = $("run");
        this.sizeButton = $("which-size");
        this.cancelButton = $("cancel");
        this.busy = null; // "run" or "sweep" while the worker computes
        this.step = null; // the step shown, and when it started
        this.stepStarted = 0;
    }

    // percent null: a bar without a known share. step: the step the percent
    // belongs to (the estimate of the time left is per step); null for none.
    set(percent, text, step = null) {
        if (percent === null) {
            this.bar.removeAttribute("value");
        } else {
            this.bar.value = percent;
        }
        this.text.textContent = text;
        const now = performance.now();
        if (step !== this.step) {
            this.step = step;
            this.stepStarted = now;
        }
        const left = step === null || percent === null ? "" : timeLeftWords(percent, now - this.stepStarted);
        if (this.left.textContent !== left) {
            this.left.textContent = left;
        }
    }

    // The buttons stay focusable while they cannot be used (aria-disabled),
    // so that the keyboard's place is never lost.
    setBusy(kind) {
        this.busy = kind;
        const idle = kind === null;
        this.runButton.setAttribute("aria-disabled", String(!idle));
        this.sizeButton.setAttribute("aria-disabled", String(!idle));
        this.cancelButton.setAttribute("aria-disabled", String(idle));
        document.body.dataset.busy = idle ? "" : kind;
        if (idle) {
            this.step = null;
            this.left.textContent = "";
        }
    }
}
