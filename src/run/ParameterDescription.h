// Every parameter a clinic is described by, described once: its name in a
// sweep's grid and on the web page, its place on the command line (one of
// the six positional arguments, or an option), its meaning and unit for the
// help texts, how its text becomes a value, and the values it accepts. The
// command lines, the grid reader, the usage texts and the page's form are
// all driven by this one table, so that a new parameter is one entry here
// plus the model code that reads it.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/ModelParameters.h"

namespace vialpolicy {

// list: numbers separated by commas; wholeList: whole numbers separated by commas.
enum class ParameterKind { integer, real, list, wholeList };

// A bound a parameter has against other parameters, which no value shows
// alone. The calculator's check of a run (findArgumentFault) and the page's
// form both read these, each telling a refusal in its own words.
enum class RelationKind {
    atMost,           // up to the other: the opening slots, at most the slots
    atMostProduct,    // up to the other times a third: the demand, at most sessions x slots
    oneOrMoreWith,    // 1 or more while the other is 1 or more: the slots, once there is a session
    onePer,           // a list of one number for each one the other counts, or a shorter pattern
                      // repeated over them: the session demand, per session
    onlyWithDefault,  // given only while the other keeps its default: the session demand, demand ratio 1
    atMostOnePer,     // a list of at most one number for each one the other counts: the deliveries, per session
    atLeast,          // at least the other, when given: the storage limit, at least the vials in stock
};

struct ParameterRelation {
    RelationKind kind;
    std::string_view other;  // the other parameter, by its grid name: "slots"
    std::string_view times;  // atMostProduct: the parameter the other is multiplied by; empty otherwise
    // The command line's refusal: its words for the values accepted where the
    // entries' own do not give them (oneOrMoreWith, onePer), and why the
    // bound holds, told in brackets after them ("" for none).
    std::string_view accepted;
    std::string_view reason;
};

struct ParameterDescription {
    std::string_view name;       // in the grid and the page: "vial_size"
    int position;                // argument 1 to 6 of the command line; 0 for an option
    std::string_view option;     // "--return-probability" for an option; empty for an argument
    std::string_view metavar;    // the value's place holder in the usage: "VIAL_SIZE", "Q"
    std::string_view label;      // a short title for a form: "Doses per vial"
    std::string_view unit;       // "doses", "patients", "" for a pure number
    std::string_view meaning;    // what a refusal calls it: "doses per vial"
    std::string_view help;       // the usage's line for it, without the values accepted (acceptedWords)
    ParameterKind kind;
    double minimum;              // the least value accepted (bounds against other values are in relations)
    double maximum;              // the largest, an infinity when there is none
    bool minimumExcluded;        // the value must be above the minimum, not equal to it
    std::string_view defaultText;  // the value when not given (options only)
    // What the default means, after the default's text (": lost at the end of
    // the session"), or in its place for an option without one ("evenly").
    std::string_view defaultMeaning;
    // What a value must also be, after its range (", at least one above 0").
    std::string_view alsoAccepted;
    // Reads the text into its field. The six arguments are converted the
    // lenient way of the command line (always a value); an option's text
    // must be a number (or list) in full, within the minimum and maximum:
    // false otherwise, with *err telling what is accepted.
    bool (*read)(std::string_view text, ModelParameters& params, std::string* err);
    // An option's value as its text on a command line ("0.4", "3,1,1,1"),
    // which read takes back to the same value: false while the value is the
    // default. nullptr for the six arguments.
    bool (*write)(const ModelParameters& params, std::string* text);
    // The value held, as a number, for the checks of a run; for the list,
    // how many numbers it holds (0: not given). nullptr for the price, which
    // may hold none.
    double (*number)(const ModelParameters& params) = nullptr;
    // Its bounds against other parameters, each checked once the values it
    // names are within their own ranges.
    std::span<const ParameterRelation> relations = {};
    // An option that spreads the demand over the sessions or their slots
    // otherwise than evenly, and so may take a slot's probability out of
    // range: the refusal names it when it is set.
    bool spreadsDemand = false;
};

// The six positional arguments in their order, then the options.
extern const std::array<ParameterDescription, 14> parameterDescriptions;

inline constexpr std::size_t positionalParameterCount = 6;

// The description of the argument at the position (1 to 6).
const ParameterDescription& positionalParameter(int position);

// The entry whose option ("--demand-ratio") or grid name ("demand_ratio")
// this is; nullptr for none.
const ParameterDescription* findParameterByOption(std::string_view option);
const ParameterDescription* findParameterByName(std::string_view name);

// The values an entry accepts and its default, in the words of the usage,
// the manual pages and the README's tables, made from its kind, minimum,
// maximum, default and bounds: "0 to 1, default 0", "above 0, default 1",
// "0 to SESSIONS*SLOTS", "0 to 1e289; default: no costs".
std::string acceptedWords(const ParameterDescription& entry);

// The usage's line for an entry: its help and, in brackets, acceptedWords.
std::string helpLine(const ParameterDescription& entry);

// The grid names of the six arguments or of the options, in the table's
// order, joined as a sentence lists them: "a, b and c".
std::string argumentNames();
std::string optionNames();

// The usage's lines for the six arguments ("  SESSIONS       number of ...")
// and for the options ("  --return-probability Q  ..."), each ending with a
// line end.
void writeArgumentHelp(std::ostream& out);
void writeModelOptionHelp(std::ostream& out);

// The options whose value is not their default, each as it is given on a
// command line ("--return-probability 0.4"), in the table's order.
std::vector<std::string> modelOptionsSet(const ModelParameters& params);

// Every option's name and metavar for a usage line: "[--return-probability Q] ...".
std::string modelOptionSynopsis();

// The six arguments' metavars in their order, for a usage line:
// "SESSIONS DEMAND VIALS VIAL_SIZE SLOTS OPENING_SLOTS".
std::string argumentSynopsis();

// The table as a JSON array of records {name, label, unit, help, kind,
// minimum, maximum, default, option, position, relations: [{kind, other,
// times}]}, for the web page's form.
std::string parameterDescriptionsJson();

}  // namespace vialpolicy
