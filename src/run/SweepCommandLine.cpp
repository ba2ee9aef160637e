/*
 * Reads the words of a sweep's command line into a SweepOptions and writes the matching usage
 * text. parseSweepCommandLine first answers a lone help or version word, then checks each option
 * by itself, and only after the last one decides between merging and evaluating, since options may
 * stand in any place. That decision also settles what the file names mean. On refusal it returns
 * false with one line in *err, and the options may then be partly filled.
 */
#include "run/SweepCommandLine.h"

#include <algorithm>
#include <cstdlib>

#include "io/MessageText.h"
#include "io/NumberText.h"
#include "results/VialsToOrder.h"
#include "run/CommandLine.h"
#include "run/DemandRange.h"
#include "run/OptionParsing.h"

namespace vialpolicy {

bool parseShard(std::string_view text, std::int64_t& index, std::int64_t& count) {
    // Splits at the first slash, so "2/5" gives index 2 and count 5.
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) {
        return false;
    }
    // Read into locals so that a refused text leaves both of the caller's numbers untouched.
    std::int64_t k = 0;
    std::int64_t n = 0;
    // The index is a remainder modulo the count and so stays below it: "3/4" is the last shard of
    // four and "4/4" is refused. Requiring n of at least 1 also rules out a modulo by zero later.
    if (!readWholeNumber(text.substr(0, slash), k) || !readWholeNumber(text.substr(slash + 1), n) || n < 1 || k < 0 ||
        k >= n) {
        return false;
    }
    index = k;
    count = n;
    return true;
}

bool parseSweepCommandLine(int argc, const char* const* argv, SweepOptions& options, std::string* err) {
    // Begins from the defaults; a plain evaluation never sets the mode below and relies on the one
    // given here.
    options = SweepOptions{};
    // These words count only when they stand alone. Next to others they go to the option parser,
    // whose table does not list them.
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        options.mode = SweepMode::help;
        return true;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        options.mode = SweepMode::version;
        return true;
    }

    // Starts above the character codes, so that the letter j of the short form cannot be taken for
    // one of these.
    enum Code { merge = 256, jobs, shard, price, rules, demands, target };
    const std::vector<OptionSpec> specs{{"merge", 0, false, merge},
                                        {"jobs", 'j', true, jobs},
                                        {"shard", 0, true, shard},
                                        {"price-per-dose", 0, true, price},
                                        {"rules", 0, false, rules},
                                        {"demand-range", 0, true, demands},
                                        {"target-share", 0, true, target},
                                        quietOptionSpec()};
    ParsedCommandLine parsed;
    if (!parseCommandLine(argc, argv, specs, parsed, err)) {
        options.fault = parsed.fault;
        return false;
    }
    // Every option may be given once, in any place; --quiet goes with any.
    std::vector<int> given;
    for (const GivenOption& option : parsed.options) {
        // The short form can arrive under its letter. Folding it into jobs makes "-j 2 --jobs 4" a
        // repeat like any other.
        const int code = option.code == 'j' ? jobs : option.code;
        // Skips the list of given options, so --quiet neither counts as a repeat nor clashes with
        // --merge below.
        if (code == quietOptionCode) {
            options.quiet = true;
            continue;
        }
        if (std::find(given.begin(), given.end(), code) != given.end()) {
            // The name is spelled from the code, so a repeated -j is reported as --jobs. The last
            // branch stands for the price, the one code left; an option added to the table needs
            // its own branch here.
            const char* name = code == merge   ? "--merge"
                               : code == jobs  ? "--jobs"
                               : code == shard ? "--shard"
                               : code == rules ? "--rules"
                               : code == demands ? "--demand-range"
                               : code == target ? "--target-share"
                                               : "--price-per-dose";
            *err = std::string(name) + " is given twice";
            return false;
        }
        given.push_back(code);
        if (code == jobs) {
            // There is no upper limit besides what the type of options.jobs can hold.
            if (!readWholeNumber(option.value, options.jobs) || options.jobs < 1) {
                *err = "--jobs takes a whole number of threads, 1 or more";
                return false;
            }
        } else if (code == shard) {
            // Noted separately because the numbers alone cannot tell: 0/1 covers the whole grid
            // and is still a shard.
            options.shardGiven = true;
            if (!parseShard(option.value, options.shardIndex, options.shardCount)) {
                *err = "--shard takes K/N, two whole numbers with 0 <= K < N";
                return false;
            }
        } else if (code == price) {
            // Throwaway parameters let the price pass through the same check and wording as the
            // model option of that name; just the price is taken from them.
            ModelParameters priced;
            if (!applyModelOption("--price-per-dose", option.value, priced, nullptr, err)) {
                return false;
            }
            options.pricePerDose = priced.pricePerDose;
        } else if (code == rules) {
            options.rules = true;
        } else if (code == demands) {
            std::vector<double> shares;
            if (!parseDemandRange(option.value, shares, err)) {
                return false;
            }
            options.demandShares = shares;
            // The two ends are read again from the text that parseDemandRange has accepted:
            // "0.8,1.2" gives 0.8 and 1.2. They are kept beside the shares, which hold the list of
            // demands to evaluate.
            const std::size_t comma = option.value.find(',');
            options.demandRange = {std::strtod(option.value.substr(0, comma).c_str(), nullptr),
                                   std::strtod(option.value.substr(comma + 1).c_str(), nullptr)};
        } else if (code == target) {
            std::string accepted;
            // Called for its verdict and for the wording of what is accepted. The share itself is
            // stored as the text given, so later readers must convert it themselves.
            if (!readTargetShare(option.value, &accepted)) {
                *err = "--target-share takes " + accepted + "; read: " + echoedValue(option.value);
                return false;
            }
            options.targetShare = option.value;
        }
    }
    // Looked up after the loop, because --merge may come before or after the options it excludes.
    const bool mergeGiven = std::find(given.begin(), given.end(), merge) != given.end();
    const std::vector<std::string>& files = parsed.arguments;
    if (mergeGiven) {
        options.mode = SweepMode::merge;
        // The list has no repeats, so with --merge in it a second entry must be some other option.
        if (given.size() > 1) {
            *err = "--merge takes no --jobs, --shard, --rules, --price-per-dose, --demand-range or --target-share: it "
                   "only joins tables";
            return false;
        }
        if (files.size() < 2) {
            *err = "--merge needs the output file and at least one shard table";
            return false;
        }
        // The output comes first when merging, and the rest are the shard tables in the order
        // given; "--merge all.csv a.csv b.csv" writes all.csv. A plain evaluation names its output
        // last.
        options.outPath = files[0];
        options.shardPaths.assign(files.begin() + 1, files.end());
        return true;
    }
    // Exactly two names: a forgotten output and a stray extra word are refused alike, before any
    // file is touched.
    if (files.size() != 2) {
        *err = "give the grid file and the output file";
        return false;
    }
    options.gridPath = files[0];
    options.outPath = files[1];
    return true;
}

void writeSweepUsage(std::ostream& out) {
    out << "usage: vialpolicy-sweep GRID.csv OUT.csv [--jobs N] [--shard K/N] [--rules]\n"
           "                        [--price-per-dose P] [--demand-range LOW,HIGH]\n"
           "                        [--target-share S] [--quiet]\n"
           "       vialpolicy-sweep --merge OUT.csv SHARD.csv...\n"
           "\n"
           "Evaluates every scenario of GRID.csv as vialpolicy would and writes, for the full\n"
           "stock at the start of the horizon, the optimal and the greedy policy's expected\n"
           "vaccinations, vials opened, doses wasted and wastage rate, then their wastage\n"
           "factors (doses opened over doses given) and patients not vaccinated (demand\n"
           "less vaccinations), and with a price their costs, to OUT.csv.\n"
           "\n";
    // The grid's columns are the parameters' names, as their description gives them.
    out << wrappedText("GRID.csv has a header row naming the columns " + argumentNames() +
                           ", in any order, and one scenario per row. It may also have the columns " +
                           optionNames() +
                           ", read as vialpolicy reads its options (a list in one quoted field; a blank "
                           "field: the default); other columns are carried through. OUT.csv has the column "
                           "row (0 for the first scenario), the grid's columns and the results, rows in the "
                           "grid's order, each number exact. OUT.csv appears only when it is complete, and "
                           "may not be GRID.csv itself. Each option may be given once, as --name VALUE or "
                           "--name=VALUE.",
                       80)
        << "\n"
           "  --jobs N, -j N  evaluate N scenarios at a time (default: one per core)\n"
           "  --shard K/N  only the scenarios whose row is K modulo N (0 <= K < N); the\n"
           "               table also has refused rows and the column grid_fingerprint\n"
           "  --rules      also find the best last opening slot of each scenario (the\n"
           "               best_last_slot columns; some 20 evaluations a scenario)\n"
           "  --merge      join the tables of all the shards of one grid back into grid\n"
           "               order; refused unless every row of the grid is in them once\n"
           "  --price-per-dose P  the price of one dose, for the rows without a\n"
           "               price_per_dose of their own\n"
           "  --demand-range LOW,HIGH  also evaluate each scenario's advice at true\n"
           "               demands of LOW, LOW + 0.1, ... up to HIGH (and 1) times its\n"
           "               demand: the robust rule (robust_last_slot, robust_worst_share)\n"
           "               and the optimal policy's worst share (optimal_worst_share; with\n"
           "               --rules also best_last_slot_worst_share); some ten evaluations\n"
           "               a scenario\n"
           "  --target-share S  also the smallest stocks whose expected vaccinations\n"
           "               reach the share S (above 0, at most 1) of the demand, as the\n"
           "               result files write them (optimal_vials_to_order and\n"
           "               greedy_vials_to_order; empty when the full stock does not)\n"
           "  --quiet      no progress bar (shown on standard error when it is a terminal);\n"
           "               refused rows are still named\n"
           "\n"
           "Exit status: 0 success, 1 a row was refused or a file could not be read or\n"
           "             written, 2 wrong command line or grid header.\n";
}

}  // namespace vialpolicy
