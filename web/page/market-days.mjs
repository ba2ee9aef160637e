// Market days: the patients of each session in proportion, given for every
// session or as a short pattern that repeats over the sessions ("1,1,1,2":
// every fourth session twice as busy). The page gives the calculator the
// pattern written out for every session, so that a pattern gives the same
// figures, to the last digit, as the list written out by hand.

// The pattern's pieces repeated over `sessions` sessions (the last
// repetition cut short when the sessions are not a whole number of them).
export function expandPattern(pieces, sessions) {
    return Array.from({ length: sessions }, (_, i) => pieces[i % pieces.length]);
}

// A list of one number for each of `count` sessions, from the pieces
// typed: the list itself, or a shorter pattern repeated over them (the
// calculator takes one number per session); null when there are more
// pieces than sessions.
export function repeatedOver(pieces, count) {
    return pieces.length > count ? null : expandPattern(pieces, count);
}

// How a pattern of `length` shares covers `sessions` sessions, in words:
// "" when there is a share for every session.
export function patternWords(length, sessions) {
    if (length === sessions) {
        return "";
    }
    const times = Math.floor(sessions / length);
    const over = sessions % length;
    return `the pattern of ${length} sessions repeated ${times === 1 ? "once" : times + " times"}` +
           (over === 0 ? "" : `, then its first ${over === 1 ? "session" : over + " sessions"}`) +
           ` over the ${sessions} sessions`;
}

// The patients expected in each session (demand spread in proportion to the
// shares), for the chart drawn before the run.
export function patientsBySession(demand, shares) {
    const total = shares.reduce((sum, share) => sum + share, 0);
    return shares.map((share) => (demand * share) / total);
}
