#include "run/SweepCommandLine.h"

#include <charconv>

#include "io/MessageText.h"

namespace vialpolicy {

namespace {

// A whole decimal number and nothing else: these options are not model
// values, and a typing slip should not quietly become another number.
template <typename Integer>
bool parseWhole(std::string_view text, Integer& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() && !text.empty();
}

// The value of an option given as "--name VALUE" or "--name=VALUE".
bool takeValue(int argc, const char* const* argv, int& i, std::string_view name, std::string_view& value) {
    const std::string_view word = argv[i];
    if (word == name) {
        if (i + 1 >= argc) {
            return false;
        }
        value = argv[++i];
        return true;
    }
    value = word.substr(name.size() + 1);
    return true;
}

bool isOption(std::string_view word, std::string_view name) {
    return word == name || (word.size() > name.size() && word.substr(0, name.size()) == name &&
                            word[name.size()] == '=');
}

}  // namespace

bool parseShard(std::string_view text, std::int64_t& index, std::int64_t& count) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) {
        return false;
    }
    std::int64_t k = 0;
    std::int64_t n = 0;
    if (!parseWhole(text.substr(0, slash), k) || !parseWhole(text.substr(slash + 1), n) || n < 1 || k < 0 ||
        k >= n) {
        return false;
    }
    index = k;
    count = n;
    return true;
}

std::string parseSweepCommandLine(int argc, const char* const* argv, SweepOptions& options) {
    options = SweepOptions{};
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        options.mode = SweepMode::help;
        return {};
    }
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        options.mode = SweepMode::version;
        return {};
    }

    // Every option may be given once, in any place; "-j" is --jobs.
    std::vector<std::string> files;
    bool mergeGiven = false;
    bool jobsGiven = false;
    bool shardGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        std::string_view value;
        if (word == "--merge") {
            if (mergeGiven) {
                return "--merge is given twice";
            }
            mergeGiven = true;
        } else if (isOption(word, "--jobs") || word == "-j") {
            if (jobsGiven) {
                return "--jobs is given twice";
            }
            jobsGiven = true;
            if (!takeValue(argc, argv, i, word == "-j" ? "-j" : "--jobs", value) || !parseWhole(value, options.jobs) ||
                options.jobs < 1) {
                return "--jobs takes a whole number of threads, 1 or more";
            }
        } else if (word == "--rules") {
            if (options.rules) {
                return "--rules is given twice";
            }
            options.rules = true;
        } else if (isOption(word, "--shard")) {
            if (shardGiven) {
                return "--shard is given twice";
            }
            shardGiven = true;
            options.shardGiven = true;
            if (!takeValue(argc, argv, i, "--shard", value) ||
                !parseShard(value, options.shardIndex, options.shardCount)) {
                return "--shard takes K/N, two whole numbers with 0 <= K < N";
            }
        } else if (word.size() > 1 && word[0] == '-') {
            return "unknown option " + printableText(word);
        } else {
            files.emplace_back(word);
        }
    }
    if (mergeGiven) {
        options.mode = SweepMode::merge;
        if (jobsGiven || shardGiven || options.rules) {
            return "--merge takes no --jobs, --shard or --rules: it only joins tables";
        }
        if (files.size() < 2) {
            return "--merge needs the output file and at least one shard table";
        }
        options.outPath = files[0];
        options.shardPaths.assign(files.begin() + 1, files.end());
        return {};
    }
    if (files.size() != 2) {
        return "give the grid file and the output file";
    }
    options.gridPath = files[0];
    options.outPath = files[1];
    return {};
}

void writeSweepUsage(std::ostream& out) {
    out << "usage: vialpolicy-sweep GRID.csv OUT.csv [--jobs N] [--shard K/N] [--rules]\n"
           "       vialpolicy-sweep --merge OUT.csv SHARD.csv...\n"
           "\n"
           "Evaluates every scenario of GRID.csv as vialpolicy would and writes, for the full\n"
           "stock at the start of the horizon, the optimal and the greedy policy's expected\n"
           "vaccinations, vials opened, doses wasted and wastage rate, then their wastage\n"
           "factors (doses opened over doses given) and patients not vaccinated (demand\n"
           "less vaccinations), to OUT.csv.\n"
           "\n"
           "GRID.csv has a header row naming the columns sessions, demand, vials, vial_size,\n"
           "slots and opening_slots, in any order (other columns are carried through), and\n"
           "one scenario per row. OUT.csv has the column row (0 for the first scenario),\n"
           "the grid's columns and the results, rows in the grid's order, each number exact.\n"
           "OUT.csv appears only when it is complete, and may not be GRID.csv itself.\n"
           "Each option may be given once.\n"
           "\n"
           "  --jobs N     evaluate N scenarios at a time (default: one per core)\n"
           "  --shard K/N  only the scenarios whose row is K modulo N (0 <= K < N); the\n"
           "               table also has refused rows and the column grid_fingerprint\n"
           "  --rules      also find the best last opening slot of each scenario (the\n"
           "               best_last_slot columns; some 20 evaluations a scenario)\n"
           "  --merge      join the tables of all the shards of one grid back into grid\n"
           "               order; refused unless every row of the grid is in them once\n"
           "\n"
           "Exit status: 0 success, 1 a row was refused or a file could not be read or\n"
           "             written, 2 wrong command line or grid header.\n";
}

}  // namespace vialpolicy
