// The calculator's refusals, told in the page's words beside the fields
// they concern. The calculator words its messages for the command line;
// these functions turn them into what a planner typed into the page.

// A refusal of a whole run: memory too small, or a value the calculator
// cannot compute. message: the calculator's message; needed and available:
// the memory the clinic needs and the page may use, in bytes ("" if the
// memory was not the reason).
export function describeRefusal(message, needed, available) {
    if (needed !== "") {
        const gigabytes = (bytes) => (Number(bytes) / 1e9).toFixed(1) + " GB";
        return `Too large for this browser: this clinic's tables need ${/^\d+$/.test(needed) ? gigabytes(needed) : "far more"} ` +
               `of memory, and the page may use ${gigabytes(available)}. Fewer sessions or ` +
               "fewer vials in stock make them smaller.";
    }
    if (/not enough memory/.test(message)) {
        return "This clinic ran out of memory in this browser while it was computed. Fewer sessions or fewer " +
               "vials in stock make it smaller.";
    }
    const accepted = /accepted: (.*)$/.exec(message.trim());
    return accepted ? `This value cannot be computed; possible: ${accepted[1].replace(" x ", " × ")}.` : message;
}

// The messages of a refused run by field name, {name: message}: argument
// (1 to 6, or 0) names the argument at fault; an option that takes some
// session past one patient a slot is named in the message, and its message
// goes beside the option's field; a shortage of memory beside the sessions
// and the vials. Empty when no field is at fault.
export function refusalsByField(fields, argument, message, needed, available) {
    const words = describeRefusal(message, needed, available);
    const argumentFields = fields.filter((field) => !field.option);
    const errors = {};
    const line = message.trim();
    const option = fields.find((field) => field.option && line.includes("--" + field.name.replace(/_/g, "-")));
    if (argument >= 1 && argument <= argumentFields.length) {
        errors[argumentFields[argument - 1].name] = words;
    } else if (option !== undefined) {
        errors[option.name] = line.replace(/^[^:]*: /, "")
            .replace("--" + option.name.replace(/_/g, "-"), `“${option.label}”`) + ".";
    } else if (needed !== "" || /not enough memory/.test(message)) {
        errors.sessions = words;
        errors.vials = words;
    }
    return { errors, words };
}
