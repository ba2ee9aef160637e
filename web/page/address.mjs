// The page's address (the part after #) holds the form, so that a link
// reproduces a run: "sessions=20&demand=150&...".

// The names the address gives among `known`, {name: text}; the names it
// gives that this page does not know (an option of a later version, a typing
// error), which a run would otherwise leave out silently; and the names it
// gives more than once, {name: [texts]}, of which no one is taken for the
// one meant.
export function parseAddress(hash, known) {
    const given = new URLSearchParams(hash.replace(/^#/, ""));
    const values = {};
    const repeated = {};
    for (const name of known) {
        const all = given.getAll(name);
        if (all.length > 0) {
            values[name] = all[0];
        }
        if (all.length > 1) {
            repeated[name] = all;
        }
    }
    const unknown = [...new Set(given.keys())].filter((name) => !known.includes(name));
    return { values, unknown, repeated };
}

// What keeps an address from being run as it stands, in the page's words
// (a sentence, "" when nothing does): names this page does not know, names
// given more than once, and required names left out, each list of
// [name, words] as the page calls them.
export function addressFaults({ unknown = [], repeated = [], missing = [] }) {
    const list = (names) => names.length === 1 ? names[0]
                                               : names.slice(0, -1).join(", ") + " and " + names[names.length - 1];
    const parts = [];
    if (unknown.length > 0) {
        parts.push(`names ${list(unknown)}, which this page does not know`);
    }
    if (repeated.length > 0) {
        parts.push(`gives ${list(repeated.map(([name, texts]) => `${name} ${texts.length} times (${texts.join(", ")})`))}`);
    }
    if (missing.length > 0) {
        parts.push(`leaves out ${list(missing.map(([name, words]) => `${name} (${words})`))}`);
    }
    return parts.length === 0 ? "" : `The page's address ${list(parts)}; nothing was computed.`;
}

// The address of a run: the arguments ({name: text}, in their order), the
// options set ("name=value&..."), then further settings ("name=value&...").
export function addressHash(clinic, options, extras = "") {
    return "#" + Object.entries(clinic).map(([name, text]) => name + "=" + encodeURIComponent(text)).join("&") +
           (options === "" ? "" : "&" + options) + (extras === "" ? "" : "&" + extras);
}
