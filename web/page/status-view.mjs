// The status line: the progress bar and its words, and the buttons that
// start and stop the work.
import { $ } from "./dom.mjs";

export class StatusLine {
    constructor() {
        this.bar = $("progress");
        this.text = $("progress-text");
        this.runButton = $("run");
        this.sizeButton = $("which-size");
        this.cancelButton = $("cancel");
        this.busy = null; // "run" or "sweep" while the worker computes
    }

    // percent null: a bar without a known share.
    set(percent, text) {
        if (percent === null) {
            this.bar.removeAttribute("value");
        } else {
            this.bar.value = percent;
        }
        this.text.textContent = text;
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
    }
}
