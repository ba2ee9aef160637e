// The page's address (the part after #) holds the form, so that a link
// reproduces a run: "sessions=20&demand=150&...".

// The names the address gives among `known`, {name: text}, and the names it
// gives that this page does not know (an option of a later version, a typing
// error), which a run would otherwise leave out silently.
export function parseAddress(hash, known) {
    const given = new URLSearchParams(hash.replace(/^#/, ""));
    const values = {};
    for (const name of known) {
        if (given.has(name)) {
            values[name] = given.get(name);
        }
    }
    const unknown = [...given.keys()].filter((name) => !known.includes(name));
    return { values, unknown };
}

// The address of a run: the arguments ({name: text}, in their order), the
// options set ("name=value&..."), then further settings ("name=value&...").
export function addressHash(clinic, options, extras = "") {
    return "#" + Object.entries(clinic).map(([name, text]) => name + "=" + encodeURIComponent(text)).join("&") +
           (options === "" ? "" : "&" + options) + (extras === "" ? "" : "&" + extras);
}
