// The page's fields, made from the calculator's description of its
// parameters (which fields there are and in what order, each one's kind and
// accepted range, its bounds against other fields, and whether it is one of
// the model's options), with a planner's words for each kept here. A
// parameter without words here still gets its field, with the calculator's
// own label, unit and help, and its bounds are told in words made from the
// fields' (form-check.mjs).
//
// bounds: the planner's words for a field's bounds against others, by the
// bound's kind (the description's relations), given {bound, other, times,
// count}: the value the field may reach, the values of the fields it is
// bounded by, and the count of numbers a list holds.

export const WORDS = {
    sessions: { label: "Clinic sessions to plan for", unit: "sessions", example: "20",
                what: "the number of clinic sessions the stock must last for",
                help: "sessions, a whole number; 0 or more" },
    demand: { label: "Patients expected over all these sessions", unit: "patients", example: "150",
              what: "the number of patients expected",
              help: "patients, may have decimals (an average); at most one a slot",
              bounds: { atMostProduct: ({ bound, other, times }) => `At most ${bound} patients: ${other} sessions of ` +
                                                                   `${times} slots, one patient a slot.` } },
    vials: { label: "Vials in stock at the start", unit: "vials", example: "20",
             what: "the number of vials in stock", help: "vials, a whole number; 0 or more" },
    vial_size: { label: "Doses in one vial", unit: "doses", example: "10",
                 what: "the number of doses in one vial", help: "doses, a whole number; 1 or more" },
    slots: { label: "Appointment slots in each session", unit: "slots", example: "16",
             what: "the number of appointment slots in a session",
             help: "slots of at most one patient each; 1 or more",
             bounds: { oneOrMoreWith: () => "Each session needs at least 1 appointment slot." } },
    opening_slots: { label: "Slots whose patients wait for the opening", unit: "slots", example: "2",
                     what: "the number of slots served together at the opening",
                     help: "the first slots of a session, served together when it opens; " +
                           "0 up to the slots in a session",
                     bounds: { atMost: ({ bound }) => `At most the ${bound} slots of a session.` } },
    // The model's options ("More about the clinic"): left empty, each
    // keeps the calculator's default and is not given to it at all.
    return_probability: { label: "Returning caregivers", unit: "of those turned away", example: "0.4",
                          word: "returning caregivers",
                          what: "the share of caregivers turned away who come back",
                          help: "the share of those turned away who bring their patient back at the next " +
                                "session's opening, from 0 to 1 (0.4 is 4 in 10); empty: none come back" },
    demand_ratio: { label: "Growth from one session to the next", unit: "times", example: "1.05",
                    word: "this growth from one session to the next",
                    what: "how demand changes from one session to the next",
                    help: "the patients of a session over those of the session before; above 0; 1.05 is 5% " +
                          "more each session; empty: the same every session" },
    opening_weight: { label: "Busier opening slots", unit: "times", example: "2",
                      word: "these busier opening slots",
                      what: "how many times as likely an opening slot is to hold a patient as a later slot",
                      help: "how many times as likely an opening slot is to hold a patient as a later slot; " +
                            "above 0; 2 is twice as likely; empty: as likely" },
    session_demand: { label: "Market days", unit: "shares", example: "1,1,1,2",
                      word: "these market days",
                      what: "how busy each session is, in proportion",
                      help: "how busy each session is, in proportion, separated by commas, first session first " +
                            "(decimals with a point); at least one above 0; a pattern shorter than the sessions " +
                            "repeats over them: 1,1,1,2 makes every fourth session twice as busy; empty: all alike",
                      bounds: {
                          onePer: ({ count, other }) => `More numbers (${count}) than sessions (${other}): one for ` +
                                                        "each session, or a shorter pattern that repeats over them.",
                          // told beside the growth from one session to the next, the field to empty
                          onlyWithDefault: () => "Leave this empty (or 1) when the patients of each session are " +
                                                 "given below: both say how the patients are spread over the " +
                                                 "sessions.",
                      } },
    keep_open: { label: "Opened vials kept for later sessions", unit: "sessions", example: "3",
                 word: "opened vials kept for later sessions",
                 what: "the number of later sessions an opened vial may still serve",
                 help: "only for vaccines whose opened vials may be kept between sessions (pentavalent, " +
                       "hepatitis B, polio, tetanus, for up to 28 days): the later sessions the doses left in an " +
                       "opened vial may still serve, a whole number; never for measles, BCG or yellow fever: " +
                       "leave empty for those; empty: opened vials are discarded at each session's end" },
    deliveries: { label: "Deliveries", unit: "vials", example: "0,0,0,40",
                  word: "these deliveries",
                  what: "the vials delivered before each session",
                  help: "the vials that arrive just before each session opens, first session first, separated " +
                        "by commas, whole numbers; the vials in stock above are what the clinic holds before the " +
                        "first; a pattern shorter than the sessions repeats over them: 0,0,0,40 brings 40 vials " +
                        "every 4 sessions, the first before session 4; empty: nothing arrives",
                  bounds: {
                      atMostOnePer: ({ count, other }) => `More deliveries (${count}) than sessions (${other}): ` +
                                                          "one for each session at most, or a shorter pattern " +
                                                          "that repeats over them.",
                  } },
    storage_limit: { label: "The fridge holds at most", unit: "vials", example: "200",
                     word: "this room in the fridge",
                     what: "the most unopened vials the fridge holds",
                     help: "unopened vials, a whole number, at least the vials in stock; a delivery brings only " +
                           "what fits; empty: room for every vial delivered",
                     bounds: {
                         atLeast: ({ bound }) => `The fridge must hold at least the ${bound} vials in stock at ` +
                                                 "the start.",
                     } },
    price_per_dose: { label: "Price of one dose", unit: "per dose", example: "0.5",
                      word: "this price of one dose",
                      what: "the price of one dose",
                      help: "0 or more, in any currency; gives the cost per vaccination; empty: no costs" },
};

// Whole numbers are held in 32 bits by the calculator.
export const LARGEST_WHOLE = 2147483647;
const KINDS = { integer: "whole", real: "decimal", list: "list", wholeList: "wholeList" };

// The clinic's fields, in the calculator's order of arguments, then its
// options. name is the sweep grid's column and the address's key; kind
// "whole", "decimal", "list" or "wholeList" (whole numbers); above: the minimum itself is refused; min
// and max bound the value alone; default: an option's value when left
// empty ("" for none); relations: its bounds against other fields
// ({kind, other, times}, checked by readForm).
export function describeFields(described, words = WORDS) {
    return described.map((entry) => {
        const kind = KINDS[entry.kind];
        const largest = entry.maximum === null ? Infinity : entry.maximum;
        return {
            name: entry.name, option: entry.position === 0, kind, min: entry.minimum,
            above: entry.minimumExcluded, max: kind === "whole" ? Math.min(largest, LARGEST_WHOLE) : largest,
            label: entry.label, unit: entry.unit, example: entry.default, default: entry.default,
            relations: entry.relations || [], bounds: {},
            what: entry.label.toLowerCase(), word: entry.label.toLowerCase(), help: entry.help,
            ...words[entry.name],
        };
    });
}

// The calculator's arguments (in their order) and options, by name.
export function argumentNames(fields) {
    return fields.filter((field) => !field.option).map((field) => field.name);
}

export function optionNames(fields) {
    return fields.filter((field) => field.option).map((field) => field.name);
}

// The page's own settings, which the calculator never sees: the clock
// times of the sessions (for the rule and the wall card). box: the element
// their fields go in.
export const CLOCK_FIELDS = [
    { name: "session_start", label: "Sessions start at", unit: "hh:mm", example: "08:00", box: "clock-fields",
      kind: "text", help: "on the 24-hour clock, for example 08:00; with a session's length, the rule and the " +
                          "wall card say clock times; empty: slot numbers" },
    { name: "session_hours", label: "A session lasts", unit: "hours", example: "8", box: "clock-fields",
      kind: "decimal", help: "hours, may have decimals (7.5); slot c of N ends at the start + c × length / N, " +
                             "rounded down to the minute" },
];
