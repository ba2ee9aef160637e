// The wall card's headline in words, as the report writes it above the
// card: one rule only where every cell gives it, otherwise what the cells
// say. The page's answer says the same words, so that the answer, the
// card's headline and its cells never disagree.

// openAbove: the most vials left at which some session closes before its
// last slot (0: none does); vials: the card's largest stock; slots: the
// session's last slot; single: the one slot every cell gives, or null;
// slotText(c): a slot in words ("slot 40", or the time it ends).
export function cardHeadline(openAbove, vials, slots, single, slotText) {
    if (openAbove === 0 || (single !== null && single >= slots)) {
        return "In every session, with any stock: open a new vial for every late patient.";
    }
    if (single !== null) {
        return `In every session, with any stock: stop opening new vials after ${slotText(single)}.`;
    }
    if (openAbove < vials) {
        const count = String(openAbove).replace(/\B(?=(\d{3})+(?!\d))/g, ",");
        return `With more than ${count} ${openAbove === 1 ? "vial" : "vials"} left, open a new vial for every late ` +
            `patient in every session; with ${count} or fewer, stop opening new vials after the slot the card gives ` +
            "for the session and the vials left.";
    }
    return "The last slot to open a new vial depends on the session and the vials left, as the card gives it.";
}
