/*
 * Keeps one constant table of the fourteen parameters, with their names, bounds, defaults and
 * relations, and the functions that read and write their values. A value's text goes through its
 * entry's read function into a field of ModelParameters; the write function makes the text again
 * for an option that is not at its default. Several readers look their own entry up by its grid
 * name, so that the range they check and the range the help tells are the same numbers. The help,
 * name lists, synopses and JSON are formed by walking the table, so its order counts: the
 * arguments first, by position, then the options, with positionalParameterCount as the border
 * between them.
 */
#include "run/ParameterDescription.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>

#include "io/MessageText.h"
#include "io/NumberText.h"
#include "run/ArgumentConversion.h"

namespace vialpolicy {

namespace {

// Stands for a maximum that does not exist. The texts and the JSON recognise it by std::isfinite,
// so a parameter without an upper bound must hold infinity here, not some large number, which
// would be shown as a real limit.
constexpr double none = std::numeric_limits<double>::infinity();

// The costs multiply the price by the doses opened, at most the stock's
// V * D < 2^62, and the cost per vaccination is at most V times the price:
// up to this price every cost is a finite double.
constexpr double largestPricePerDose = 1e289;

// A bound as a reader writes it: "1", "0.5", "1e289".
std::string boundText(double value) {
    // The "+" of an exponent is dropped and a "-" is kept: "1e+289" becomes "1e289", while a text
    // such as "1e-05" holds no "e+" and stays as it is.
    std::string text = roundTripText(value);
    if (const std::size_t plus = text.find("e+"); plus != std::string::npos) {
        text.erase(plus + 1, 1);  // 1e289, as a reader writes it
    }
    return text;
}

// The six arguments: the command line's own conversions, which always give
// a value; whether it is one the model can evaluate is findArgumentFault's.
bool readSessions(std::string_view text, ModelParameters& params, std::string*) {
    // Nothing is refused in these six readers, so the error text is left unnamed and untouched,
    // and the result true says only that a value was stored, not that it lies within the entry's
    // bounds.
    params.Nses = convertInteger(text);
    return true;
}
bool readDemand(std::string_view text, ModelParameters& params, std::string*) {
    params.TDem = convertReal(text);
    return true;
}
bool readVials(std::string_view text, ModelParameters& params, std::string*) {
    params.IInv = convertInteger(text);
    return true;
}
bool readVialSize(std::string_view text, ModelParameters& params, std::string*) {
    params.VSize = convertInteger(text);
    return true;
}
bool readSlots(std::string_view text, ModelParameters& params, std::string*) {
    params.Timeslot = convertInteger(text);
    return true;
}
bool readOpeningSlots(std::string_view text, ModelParameters& params, std::string*) {
    params.hhat = convertInteger(text);
    return true;
}

// An option's number: the whole text, and within the entry's range.
bool readBounded(std::string_view text, double minimum, bool minimumExcluded, double maximum, std::string_view taken,
                 double& value, std::string* err) {
    double number = 0.0;
    // The finite test matters where the maximum is infinity: number <= maximum would let an
    // infinite number through there. A NaN fails it too. The lower bound is strict only for
    // entries such as demand_ratio, where 0 itself is refused.
    const bool inRange = readWholeReal(text, number) && std::isfinite(number) &&
                         (minimumExcluded ? number > minimum : number >= minimum) && number <= maximum;
    // A refusal leaves value as it was, so a reader may pass a field of ModelParameters directly
    // and keep its earlier content on failure. A null err is allowed: the fault is then told by
    // the result alone.
    if (!inRange) {
        if (err != nullptr) {
            *err = std::string(taken);
        }
        return false;
    }
    // -0 is 0: a value, not a sign to carry into the outputs.
    value = number == 0.0 ? 0.0 : number;
    return true;
}

// An option's number within the bounds of its entry (found by its grid
// name), which also say what is accepted: "a number from 0 to 1", "a number
// above 0", "a number, 0 or more".
bool readInEntryBounds(std::string_view name, std::string_view text, double& value, std::string* err) {
    // The pointer is used without a test, so the name must be one in the table; renaming an entry
    // means changing the readers that ask for it as well.
    const ParameterDescription& entry = *findParameterByName(name);
    // An excluded minimum is told first and without the maximum, so an entry that had both would
    // still be enforced but described only by its lower bound. With today's entries,
    // return_probability gives "a number from 0 to 1" and demand_ratio "a number above 0".
    const std::string least = roundTripText(entry.minimum);
    const std::string taken = entry.minimumExcluded      ? "a number above " + least
                              : std::isfinite(entry.maximum) ? "a number from " + least + " to " + roundTripText(entry.maximum)
                                                             : "a number, " + least + " or more";
    return readBounded(text, entry.minimum, entry.minimumExcluded, entry.maximum, taken, value, err);
}

bool readReturnProbability(std::string_view text, ModelParameters& params, std::string* err) {
    return readInEntryBounds("return_probability", text, params.returnProbability, err);
}
bool readDemandRatio(std::string_view text, ModelParameters& params, std::string* err) {
    return readInEntryBounds("demand_ratio", text, params.rateRatio, err);
}
bool readOpeningWeight(std::string_view text, ModelParameters& params, std::string* err) {
    return readInEntryBounds("opening_weight", text, params.openingSlotWeight, err);
}
bool readPricePerDose(std::string_view text, ModelParameters& params, std::string* err) {
    // Below its least value the price is refused as any number is; beyond
    // its largest, for what that largest value is there for.
    const ParameterDescription& entry = *findParameterByName("price_per_dose");
    // The first check is given no upper limit, so that too large a price passes it and reaches its
    // own message below. "-1" is refused here with "a number, 0 or more"; "1e300" passes here and
    // is refused next, against 1e289.
    double price = 0.0;
    if (!readBounded(text, entry.minimum, false, none, "a number, " + roundTripText(entry.minimum) + " or more", price,
                     err)) {
        return false;
    }
    if (price > entry.maximum) {
        if (err != nullptr) {
            *err = "a number up to " + boundText(entry.maximum) + ", beyond which its costs pass double precision";
        }
        return false;
    }
    // Assigning makes the optional hold a value, so a price of 0 counts as a price given, which is
    // different from no price at all.
    params.pricePerDose = price;
    return true;
}

// A whole number, 0 or more and within 32 bits: a sign, as every option's
// number may have one, then decimal digits and nothing else; leading zeros
// are zeros, and "-0" is 0 (a "-" before any other number is a sign the
// range refuses).
bool readWholeCount(std::string_view text, std::int32_t& count) {
    // Any run of zeros behind the sign is taken here, since the next test refuses whatever begins
    // with "-". "-0" and "-000" give 0. "-" alone is too short for this test, and "-05" has a
    // digit other than 0, so both fall through and are refused.
    if (text.size() >= 2 && text[0] == '-' && text.find_first_not_of('0', 1) == std::string_view::npos) {
        count = 0;
        return true;
    }
    return !text.empty() && text.front() != '-' && readWholeNumber(text, count);
}

// A whole number of sessions, 0 to the entry's maximum.
bool readKeepOpen(std::string_view text, ModelParameters& params, std::string* err) {
    // The range comes from the table but the message spells it out, so a change of the entry's
    // maximum has to be made in both places. The comparison of a 32-bit integer with a double is
    // exact.
    const ParameterDescription& entry = *findParameterByName("keep_open");
    std::int32_t sessions = 0;
    if (!readWholeCount(text, sessions) || sessions < entry.minimum || sessions > entry.maximum) {
        if (err != nullptr) {
            *err = "a whole number of sessions, 0 to 2147483647";
        }
        return false;
    }
    params.keepOpen = sessions;
    return true;
}

bool readSessionDemand(std::string_view text, ModelParameters& params, std::string* err) {
    // One message serves every fault of the list: a piece that is no number, a negative one, and a
    // list of zeros alone, which would give no proportions to spread the demand by.
    const std::string_view taken = "one number, 0 or more, per session, separated by commas, at least one above 0";
    std::vector<double> shares;
    bool anyAboveZero = false;
    // Each turn takes the piece from start up to the next comma, or up to the end of the text when
    // there is none, and leaves after that last piece. So "1,1,1,2" is read at offsets 0, 2, 4 and
    // 6 and gives four shares.
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
        const std::string_view piece = text.substr(start, comma == std::string_view::npos ? comma : comma - start);
        double share = 0.0;
        if (!readBounded(piece, 0.0, false, none, taken, share, err)) {
            return false;
        }
        anyAboveZero = anyAboveZero || share > 0.0;
        shares.push_back(share);
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    // This can be judged only after the last piece: "0,0,1" is accepted although it begins with
    // zeros, "0,0" is not.
    if (!anyAboveZero) {
        if (err != nullptr) {
            *err = std::string(taken);
        }
        return false;
    }
    // The field is replaced only once the whole list has been accepted, so a refused text leaves
    // the earlier list in place. How many entries there may be is not checked here, because it
    // depends on the sessions; the entry's relations state it.
    params.sessionDemand = std::move(shares);
    return true;
}


// The vials of each delivery, first session first: whole numbers, 0 or
// more, separated by commas (the repetition over the horizon is the model's).
bool readDeliveries(std::string_view text, ModelParameters& params, std::string* err) {
    std::vector<std::int32_t> vials;
    for (std::size_t start = 0;;) {
        // After a trailing comma start equals the text's length, which substr accepts, giving an
        // empty piece. readWholeCount refuses an empty text, so "40," and "40,,0" are faults and
        // not a delivery of 0 vials.
        const std::size_t comma = text.find(',', start);
        const std::string_view piece = text.substr(start, comma == std::string_view::npos ? comma : comma - start);
        std::int32_t count = 0;
        if (!readWholeCount(piece, count)) {
            if (err != nullptr) {
                *err = "a whole number of vials, 0 or more, for each session, separated by commas";
            }
            return false;
        }
        vials.push_back(count);
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    // As with the session demand, the list is stored only when every piece was a whole number
    // within 32 bits. A list of zeros is accepted here, since a clinic may receive nothing.
    params.deliveries = std::move(vials);
    return true;
}

bool readStorageLimit(std::string_view text, ModelParameters& params, std::string* err) {
    std::int32_t vials = 0;
    if (!readWholeCount(text, vials)) {
        if (err != nullptr) {
            *err = "a whole number of vials, 0 or more";
        }
        return false;
    }
    // That the limit is not below the stock is left to the entry's atLeast relation: the stock is
    // another parameter, and this reader sees only its own text.
    params.storageLimit = vials;
    return true;
}

// An option's value, when not its default, as the text that reads back to it.
bool writeReturnProbability(const ModelParameters& params, std::string* text) {
    *text = roundTripText(params.returnProbability);
    // The text is written in either case; the result tells whether it differs from the default.
    // The 0 compared with here has to agree with the default text "0" in the table, as do the 1, 1
    // and 0 of the demand ratio, the opening weight and keep_open.
    return params.returnProbability != 0.0;
}
bool writeDemandRatio(const ModelParameters& params, std::string* text) {
    *text = roundTripText(params.rateRatio);
    return params.rateRatio != 1.0;
}
bool writeOpeningWeight(const ModelParameters& params, std::string* text) {
    *text = roundTripText(params.openingSlotWeight);
    return params.openingSlotWeight != 1.0;
}
bool writeSessionDemand(const ModelParameters& params, std::string* text) {
    // The text is cleared first because its emptiness tells below whether a comma is due;
    // something left in it by the caller would put a comma before the first share.
    text->clear();
    for (const double share : params.sessionDemand) {
        if (!text->empty()) {
            *text += ',';
        }
        *text += roundTripText(share);
    }
    // For both lists an empty one means the option was not given, so there is no text for it.
    return !params.sessionDemand.empty();
}
bool writeKeepOpen(const ModelParameters& params, std::string* text) {
    *text = std::to_string(params.keepOpen);
    return params.keepOpen != 0;
}
bool writeDeliveries(const ModelParameters& params, std::string* text) {
    text->clear();
    for (const std::int32_t vials : params.deliveries) {
        if (!text->empty()) {
            *text += ',';
        }
        *text += std::to_string(vials);
    }
    return !params.deliveries.empty();
}
bool writeStorageLimit(const ModelParameters& params, std::string* text) {
    *text = params.storageLimit ? std::to_string(*params.storageLimit) : std::string();
    // What counts is whether a limit was given, not its size: a limit of 0 vials is reported as an
    // option that was set.
    return params.storageLimit.has_value();
}
bool writePricePerDose(const ModelParameters& params, std::string* text) {
    *text = params.pricePerDose ? roundTripText(*params.pricePerDose) : std::string();
    // A given price of 0 is reported too, since the test is for a value being present.
    return params.pricePerDose.has_value();
}

// The value each parameter holds, for the checks between parameters.
double sessionsNumber(const ModelParameters& params) { return params.Nses; }
double demandNumber(const ModelParameters& params) { return params.TDem; }
double vialsNumber(const ModelParameters& params) { return params.IInv; }
double vialSizeNumber(const ModelParameters& params) { return params.VSize; }
double slotsNumber(const ModelParameters& params) { return params.Timeslot; }
double openingSlotsNumber(const ModelParameters& params) { return params.hhat; }
double returnProbabilityNumber(const ModelParameters& params) { return params.returnProbability; }
double demandRatioNumber(const ModelParameters& params) { return params.rateRatio; }
double openingWeightNumber(const ModelParameters& params) { return params.openingSlotWeight; }
double keepOpenNumber(const ModelParameters& params) { return params.keepOpen; }
// A list takes part in the checks between parameters by its length, as its bounds count its
// entries against the sessions. A list not given has the length 0.
double sessionDemandCount(const ModelParameters& params) { return static_cast<double>(params.sessionDemand.size()); }
double deliveriesCount(const ModelParameters& params) { return static_cast<double>(params.deliveries.size()); }
// Not given: the stock and every delivery, never below the stock.
double storageLimitNumber(const ModelParameters& params) {
    return params.storageLimit ? static_cast<double>(*params.storageLimit) : std::numeric_limits<double>::infinity();
}

// The bounds between parameters. The demand is at most one patient per
// slot, the opening slots are slots of the session, a session has a slot,
// and the session demand spreads the demand over the sessions as a demand
// ratio does, so the two are not given together.
constexpr ParameterRelation demandBounds[] = {
    {RelationKind::atMostProduct, "sessions", "slots", "",
     "more demand than the slots can hold: at most one patient per slot"}};
// In a relation the other parameter is named by its grid name, and acceptedWords follows that name
// without testing that it was found: it must match an entry of the table exactly.
constexpr ParameterRelation slotsBounds[] = {
    {RelationKind::oneOrMoreWith, "sessions", "", "1 or more when there is a session", ""}};
constexpr ParameterRelation openingSlotsBounds[] = {{RelationKind::atMost, "slots", "", "", ""}};
// A delivery list shorter than the sessions repeats over them; the fridge
// holds at least the stock the clinic starts with.
constexpr ParameterRelation deliveriesBounds[] = {
    {RelationKind::atMostOnePer, "sessions", "", "at most one number per session", ""}};
constexpr ParameterRelation storageLimitBounds[] = {{RelationKind::atLeast, "vials", "", "", ""}};
// The two relations do different work in the help: onlyWithDefault adds the words "not with a
// demand ratio other than 1", while onePer leaves the range told by acceptedWords as it is.
constexpr ParameterRelation sessionDemandBounds[] = {
    {RelationKind::onlyWithDefault, "demand_ratio", "", "", "both describe the spread of the demand"},
    {RelationKind::onePer, "sessions", "", "one number per session, or a shorter pattern repeated over the sessions",
     ""}};

// "  LEFT  help", the help wrapped at 80 columns under its own start.
void writePadded(std::ostream& out, std::string_view left, std::size_t width, std::string_view help) {
    out << "  " << left;
    // The left text is padded but never cut. With the width 15 that writeArgumentHelp uses,
    // OPENING_SLOTS, its longest name at 13 letters, keeps two spaces before the help; a name
    // longer than the width would push the first line out of its column.
    for (std::size_t i = left.size(); i < width; ++i) {
        out << ' ';
    }
    out << wrappedText(help, 80, 2 + width, 2 + width);
}

// Only the quote and the backslash get an escape. That suffices for the texts of the table, which
// hold no control characters; a line end put into one of them would come out as it is, which a
// JSON string does not allow.
std::string jsonText(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "\"";
}

// JSON has no infinity, so a parameter without an upper bound has "maximum":null.
std::string jsonNumber(double value) { return std::isfinite(value) ? roundTripText(value) : "null"; }

// These words and those of kindName go into the JSON, so renaming one changes what its readers
// get. The switches have no default, which lets a compiler warn when a new enumerator has no word;
// the empty text after them is only for a value outside the enumeration.
const char* relationName(RelationKind kind) {
    switch (kind) {
        case RelationKind::atMost:
            return "atMost";
        case RelationKind::atMostProduct:
            return "atMostProduct";
        case RelationKind::oneOrMoreWith:
            return "oneOrMoreWith";
        case RelationKind::onePer:
            return "onePer";
        case RelationKind::atMostOnePer:
            return "atMostOnePer";
        case RelationKind::atLeast:
            return "atLeast";
        case RelationKind::onlyWithDefault:
            return "onlyWithDefault";
    }
    return "";
}

const char* kindName(ParameterKind kind) {
    switch (kind) {
        case ParameterKind::integer:
            return "integer";
        case ParameterKind::real:
            return "real";
        case ParameterKind::list:
            return "list";
        case ParameterKind::wholeList:
            return "wholeList";
    }
    return "";
}

}  // namespace

// The first six entries stand in the order of their positions 1 to 6, which positionalParameter
// relies on. An option's index also matters outside this table: modelOptionSpecs adds it to
// modelOptionCode for the option's code, and modelOptionOf turns it back. The arguments have no
// write function, so a new option must come after them and bring one, because modelOptionsSet
// calls it without a test. The price has no number function, so it cannot take part in a relation
// that needs its number.
const std::array<ParameterDescription, 14> parameterDescriptions{{
    {"sessions", 1, "", "SESSIONS", "Sessions", "sessions", "sessions",
     "number of sessions in the horizon", ParameterKind::integer, 0, none, false, "", "", "", readSessions,
     nullptr, sessionsNumber},
    {"demand", 2, "", "DEMAND", "Expected patients", "patients", "total demand",
     "expected patients over the whole horizon", ParameterKind::real, 0, none, false, "", "", "",
     readDemand, nullptr, demandNumber, demandBounds},
    {"vials", 3, "", "VIALS", "Vials in stock", "vials", "vials in stock",
     "vials in stock at the start of the horizon", ParameterKind::integer, 0, none, false, "", "", "",
     readVials, nullptr, vialsNumber},
    {"vial_size", 4, "", "VIAL_SIZE", "Doses per vial", "doses", "doses per vial", "doses in one vial",
     ParameterKind::integer, 1, none, false, "", "", "", readVialSize, nullptr, vialSizeNumber},
    {"slots", 5, "", "SLOTS", "Slots per session", "slots", "slots per session",
     "timeslots in each session, one patient at most each", ParameterKind::integer, 0, none, false, "", "", "",
     readSlots,
     nullptr, slotsNumber, slotsBounds},
    {"opening_slots", 6, "", "OPENING_SLOTS", "Opening slots", "slots", "opening slots",
     "timeslots served together at the opening", ParameterKind::integer, 0, none, false, "", "", "",
     readOpeningSlots, nullptr, openingSlotsNumber, openingSlotsBounds},
    {"return_probability", 0, "--return-probability", "Q", "Turned-away patients coming back", "", "return probability",
     "each patient turned away comes back at the next session's opening with probability Q",
     ParameterKind::real, 0, 1, false, "0", "", "", readReturnProbability, writeReturnProbability, returnProbabilityNumber},
    {"demand_ratio", 0, "--demand-ratio", "R", "Demand ratio between sessions", "", "demand ratio",
     "each session's expected patients over the session before it", ParameterKind::real, 0, none,
     true, "1", "", "", readDemandRatio, writeDemandRatio, demandRatioNumber, {}, true},
    {"opening_weight", 0, "--opening-weight", "W", "Weight of an opening slot", "", "opening weight",
     "how many times as likely an opening slot is to hold a patient as a later slot",
     ParameterKind::real, 0, none, true, "1", "", "", readOpeningWeight, writeOpeningWeight, openingWeightNumber, {},
     true},
    {"session_demand", 0, "--session-demand", "A1,...,AT", "Demand of each session", "", "session demand",
     "spread DEMAND over the sessions in these proportions, first session first, one number per session, "
     "or a shorter pattern repeated over them (1,1,1,2: every fourth session twice as busy)",
     ParameterKind::list, 0, none, false, "", "evenly", ", at least one above 0", readSessionDemand, writeSessionDemand, sessionDemandCount,
     sessionDemandBounds, true},
    {"keep_open", 0, "--keep-open", "K", "Sessions an opened vial is kept for", "sessions", "sessions an opened vial is kept",
     "the doses left in an opened vial at the end of a session serve the next K sessions before they are lost",
     ParameterKind::integer, 0, 2147483647, false, "0", ": lost at the end of the session", "", readKeepOpen,
     writeKeepOpen, keepOpenNumber},
    {"deliveries", 0, "--deliveries", "A1,...,AT", "Vials delivered before each session", "vials",
     "vials delivered before each session",
     "A1 vials arrive just before the first session opens, A2 before the second, ...; a list shorter than the "
     "sessions repeats over them (0,0,0,40: 40 vials before sessions 4, 8, 12, ...); VIALS the stock before the "
     "first",
     ParameterKind::wholeList, 0, none, false, "", "nothing arrives", "", readDeliveries, writeDeliveries, deliveriesCount,
     deliveriesBounds},
    {"storage_limit", 0, "--storage-limit", "C", "Most vials the fridge holds", "vials",
     "most unopened vials the fridge holds", "a delivery that would take the unopened vials above C brings only what fits",
     ParameterKind::integer, 0, 2147483647, false, "", "VIALS and every delivery, so that nothing is refused", "",
     readStorageLimit, writeStorageLimit, storageLimitNumber, storageLimitBounds},
    {"price_per_dose", 0, "--price-per-dose", "P", "Price of a dose", "per dose", "price per dose",
     "the price of one dose, for the costs per vaccination", ParameterKind::real, 0,
     largestPricePerDose, false, "", "no costs", "", readPricePerDose, writePricePerDose, nullptr},
}};

const ParameterDescription& positionalParameter(int position) {
    // Positions count from 1 and the index from 0: position 4 is entry 3, vial_size. Nothing
    // checks the range, and position 0, which the options carry, would fall outside the table.
    return parameterDescriptions[static_cast<std::size_t>(position - 1)];
}

const ParameterDescription* findParameterByOption(std::string_view option) {
    for (const ParameterDescription& entry : parameterDescriptions) {
        // The arguments have an empty option text; without the first test an empty word would
        // match the first of them, sessions.
        if (!entry.option.empty() && entry.option == option) {
            return &entry;
        }
    }
    return nullptr;
}

const ParameterDescription* findParameterByName(std::string_view name) {
    for (const ParameterDescription& entry : parameterDescriptions) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

std::string acceptedWords(const ParameterDescription& entry) {
    // The words are put together in a fixed order: kind, range, additions to the range, default,
    // exclusions. For storage_limit that gives "a whole number, at least VIALS; default: VIALS and
    // every delivery, so that nothing is refused".
    const std::string least = boundText(entry.minimum);
    // The range: up to another parameter where a bound says so, else the
    // entry's own. The six arguments are read leniently, as whole numbers
    // or not, so only an option's kind is told.
    std::string words = entry.kind == ParameterKind::wholeList                      ? "whole numbers, "
                        : entry.position == 0 && entry.kind == ParameterKind::integer ? "a whole number, "
                                                                                      : "";
    std::string range = entry.minimumExcluded           ? "above " + least
                        : std::isfinite(entry.maximum) ? least + " to " + boundText(entry.maximum)
                                                       : least + " or more";
    // A bound by another parameter replaces the entry's own range instead of adding to it, and
    // with several such bounds the last would win. Demand becomes "0 to SESSIONS*SLOTS" and
    // opening_slots "0 to SLOTS". The two kinds that count list entries change nothing here.
    for (const ParameterRelation& relation : entry.relations) {
        if (relation.kind == RelationKind::atMost) {
            range = least + " to " + std::string(findParameterByName(relation.other)->metavar);
        } else if (relation.kind == RelationKind::atMostProduct) {
            range = least + " to " + std::string(findParameterByName(relation.other)->metavar) + "*" +
                    std::string(findParameterByName(relation.times)->metavar);
        } else if (relation.kind == RelationKind::oneOrMoreWith) {
            range = std::string(relation.accepted);
        } else if (relation.kind == RelationKind::atLeast) {
            range = "at least " + std::string(findParameterByName(relation.other)->metavar);
        }
    }
    words += range + std::string(entry.alsoAccepted);
    // A default that can be typed as a value is shown as one, with its meaning behind it: ",
    // default 0: lost at the end of the session". A default that is only a behaviour, as "evenly"
    // or "no costs", is told by its meaning alone after a semicolon.
    if (!entry.defaultText.empty()) {
        words += ", default " + std::string(entry.defaultText) + std::string(entry.defaultMeaning);
    } else if (!entry.defaultMeaning.empty()) {
        words += "; default: " + std::string(entry.defaultMeaning);
    }
    // A second pass, so that the exclusions stand after the default whatever their place among the
    // relations. It quotes the other entry's default text, so that entry must have one.
    for (const ParameterRelation& relation : entry.relations) {
        if (relation.kind == RelationKind::onlyWithDefault) {
            const ParameterDescription& other = *findParameterByName(relation.other);
            words += "; not with a " + std::string(other.meaning) + " other than " + std::string(other.defaultText);
        }
    }
    return words;
}

std::string helpLine(const ParameterDescription& entry) {
    // For vial_size this reads "doses in one vial (1 or more)".
    return std::string(entry.help) + " (" + acceptedWords(entry) + ")";
}

namespace {

// Names the entries from first up to but not including end. The first name is tested for before
// the last one, so a single name gets no " and " in front; the six arguments give "sessions,
// demand, vials, vial_size, slots and opening_slots".
std::string namesOf(std::size_t first, std::size_t end) {
    std::string names;
    for (std::size_t p = first; p < end; ++p) {
        names += (p == first ? "" : p + 1 == end ? " and " : ", ") + std::string(parameterDescriptions[p].name);
    }
    return names;
}

}  // namespace

std::string argumentNames() { return namesOf(0, positionalParameterCount); }
std::string optionNames() { return namesOf(positionalParameterCount, parameterDescriptions.size()); }

void writeArgumentHelp(std::ostream& out) {
    for (std::size_t p = 0; p < positionalParameterCount; ++p) {
        writePadded(out, parameterDescriptions[p].metavar, 15, helpLine(parameterDescriptions[p]));
    }
}

void writeModelOptionHelp(std::ostream& out) {
    for (std::size_t p = positionalParameterCount; p < parameterDescriptions.size(); ++p) {
        const ParameterDescription& entry = parameterDescriptions[p];
        // Unlike an argument's, an option's help starts on a line of its own, indented by six
        // spaces, and is not wrapped.
        out << "  " << entry.option << ' ' << entry.metavar << "\n      " << helpLine(entry) << '\n';
    }
}

std::vector<std::string> modelOptionsSet(const ModelParameters& params) {
    std::vector<std::string> set;
    for (std::size_t p = positionalParameterCount; p < parameterDescriptions.size(); ++p) {
        const ParameterDescription& entry = parameterDescriptions[p];
        // The text is made anew for each entry and kept only when the write function says that the
        // value is not the default. Demand ratio 2 with the rest at their defaults gives the
        // single item "--demand-ratio" followed by its value.
        if (std::string text; entry.write(params, &text)) {
            set.push_back(std::string(entry.option) + ' ' + text);
        }
    }
    return set;
}

std::string modelOptionSynopsis() {
    std::string synopsis;
    for (std::size_t p = positionalParameterCount; p < parameterDescriptions.size(); ++p) {
        const ParameterDescription& entry = parameterDescriptions[p];
        // Brackets mark each option as one that may be left out: "[--return-probability Q]
        // [--demand-ratio R]" and so on, in the table's order.
        synopsis += (synopsis.empty() ? "[" : " [") + std::string(entry.option) + " " + std::string(entry.metavar) + "]";
    }
    return synopsis;
}

std::string argumentSynopsis() {
    std::string synopsis;
    for (std::size_t p = 0; p < positionalParameterCount; ++p) {
        if (p != 0) {
            synopsis += ' ';
        }
        synopsis += parameterDescriptions[p].metavar;
    }
    return synopsis;
}

std::string parameterDescriptionsJson() {
    std::string json = "[";
    for (const ParameterDescription& entry : parameterDescriptions) {
        // The text holds just "[" before the first entry, so a length above 1 means that an entry
        // precedes this one and a comma is due.
        json += json.size() > 1 ? ",\n" : "\n";
        json += "{\"name\":" + jsonText(entry.name) + ",\"label\":" + jsonText(entry.label) +
                ",\"unit\":" + jsonText(entry.unit) + ",\"help\":" + jsonText(helpLine(entry)) +
                ",\"kind\":" + jsonText(kindName(entry.kind)) + ",\"minimum\":" + jsonNumber(entry.minimum) +
                ",\"minimumExcluded\":" + (entry.minimumExcluded ? "true" : "false") +
                ",\"maximum\":" + jsonNumber(entry.maximum) + ",\"default\":" + jsonText(entry.defaultText) +
                ",\"option\":" + jsonText(entry.option) + ",\"position\":" + std::to_string(entry.position) +
                ",\"relations\":[";
        // A relation is given by its kind and the grid names of the parameters it refers to,
        // "times" being empty for a kind without a product. Its wording is not repeated, as "help"
        // already holds the accepted values in words.
        for (std::size_t r = 0; r < entry.relations.size(); ++r) {
            const ParameterRelation& relation = entry.relations[r];
            json += std::string(r == 0 ? "" : ",") + "{\"kind\":" + jsonText(relationName(relation.kind)) +
                    ",\"other\":" + jsonText(relation.other) + ",\"times\":" + jsonText(relation.times) + "}";
        }
        json += "]}";
    }
    return json + "\n]\n";
}

}  // namespace vialpolicy
