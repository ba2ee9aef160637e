// The parameters' words outside the program held to their description: the
// README's tables of arguments and options name each entry in the
// description's order and say what it accepts in the words the description
// gives them (acceptedWords), the usage texts say the same, and the sweep's
// usage names every column a grid may have.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "run/CommandLine.h"
#include "run/ParameterDescription.h"
#include "run/SweepCommandLine.h"
#include "support/RunProgram.h"

namespace vialpolicy {
namespace {

std::string readme() { return testing::readFile(std::filesystem::path(VIALPOLICY_SOURCE_DIR) / "README.md"); }

// The cells of a table row "| a | b | c |", trimmed.
std::vector<std::string> cells(const std::string& row) {
    std::vector<std::string> found;
    std::size_t start = row.find('|');
    while (start != std::string::npos) {
        const std::size_t end = row.find('|', start + 1);
        if (end == std::string::npos) {
            break;
        }
        std::string cell = row.substr(start + 1, end - start - 1);
        cell.erase(0, cell.find_first_not_of(' '));
        cell.erase(cell.find_last_not_of(' ') + 1);
        found.push_back(cell);
        start = end;
    }
    return found;
}

// The rows of the README's table whose heading row is `heading`.
std::vector<std::vector<std::string>> table(const std::string& heading) {
    std::vector<std::vector<std::string>> rows;
    bool inside = false;
    for (const std::string& line : testing::lines(readme())) {
        if (line == heading) {
            inside = true;
        } else if (inside && line.rfind("|---", 0) == 0) {
            continue;
        } else if (inside && line.rfind('|', 0) == 0) {
            rows.push_back(cells(line));
        } else if (inside) {
            break;
        }
    }
    return rows;
}

// "`text`", as the README quotes a name.
std::string inBackticks(std::string_view text) {
    std::string quote(1, '`');
    quote.append(text).push_back('`');
    return quote;
}

// "(text)", as the usage brackets what is accepted.
std::string bracketed(const std::string& text) {
    std::string out(1, '(');
    out.append(text).push_back(')');
    return out;
}

// A cell says what is accepted as the description does: its words, alone
// or followed by a note ("; ..." or " (...)").
void expectAccepted(const std::string& cell, const ParameterDescription& entry) {
    const std::string words = acceptedWords(entry);
    const std::string rest = cell.substr(0, words.size()) == words ? cell.substr(words.size()) : "-";
    EXPECT_TRUE(rest.empty() || rest.rfind("; ", 0) == 0 || rest.rfind(" (", 0) == 0)
        << entry.name << ": the README says \"" << cell << "\", the description \"" << words << "\"";
}

TEST(ParameterWords, TheReadmesArgumentTableIsTheDescriptions) {
    const std::vector<std::vector<std::string>> rows = table("| # | argument | meaning | accepted |");
    ASSERT_EQ(rows.size(), positionalParameterCount + 1);  // and PREFIX
    for (std::size_t p = 0; p < positionalParameterCount; ++p) {
        const ParameterDescription& entry = parameterDescriptions[p];
        ASSERT_EQ(rows[p].size(), 4u);
        EXPECT_EQ(rows[p][0], std::to_string(entry.position));
        EXPECT_EQ(rows[p][1], entry.metavar);
        expectAccepted(rows[p][3], entry);
    }
}

TEST(ParameterWords, TheReadmesOptionTableIsTheDescriptions) {
    const std::vector<std::vector<std::string>> rows = table("| option | grid column | meaning | accepted, default |");
    ASSERT_EQ(rows.size(), parameterDescriptions.size() - positionalParameterCount);
    for (std::size_t p = positionalParameterCount; p < parameterDescriptions.size(); ++p) {
        const ParameterDescription& entry = parameterDescriptions[p];
        const std::vector<std::string>& row = rows[p - positionalParameterCount];
        ASSERT_EQ(row.size(), 4u);
        std::string synopsis(entry.option);
        synopsis.append(" ").append(entry.metavar);
        EXPECT_EQ(row[0], inBackticks(synopsis));
        EXPECT_EQ(row[1], inBackticks(entry.name));
        expectAccepted(row[3], entry);
    }
}

TEST(ParameterWords, TheUsageSaysWhatEachEntryAccepts) {
    std::ostringstream usage;
    writeUsage(usage);
    // The lines of a wrapped entry read as one.
    std::string joined;
    for (const std::string& line : testing::lines(usage.str())) {
        const std::size_t text = line.find_first_not_of(' ');
        const bool continued = !joined.empty() && text == 17;
        joined.append(continued ? " " : "\n").append(line, continued ? text : 0);
    }
    for (const ParameterDescription& entry : parameterDescriptions) {
        EXPECT_NE(joined.find(bracketed(acceptedWords(entry))), std::string::npos) << entry.name;
    }
    // Worked out by hand from the entries' ranges and defaults.
    EXPECT_EQ(acceptedWords(*findParameterByName("keep_open")), "a whole number, 0 to 2147483647, default 0: lost at the "
                                                                 "end of the session");
    EXPECT_EQ(acceptedWords(*findParameterByName("price_per_dose")), "0 to 1e289; default: no costs");
    EXPECT_EQ(acceptedWords(*findParameterByName("demand")), "0 to SESSIONS*SLOTS");
    EXPECT_EQ(acceptedWords(*findParameterByName("session_demand")),
              "0 or more, at least one above 0; default: evenly; not with a demand ratio other than 1");
}

TEST(ParameterWords, TheSweepsUsageNamesEveryGridColumn) {
    std::ostringstream usage;
    writeSweepUsage(usage);
    std::string joined = usage.str();
    for (char& c : joined) {
        c = c == '\n' ? ' ' : c;
    }
    EXPECT_NE(joined.find("naming the columns " + argumentNames() + ","), std::string::npos) << joined;
    EXPECT_NE(joined.find("have the columns " + optionNames() + ","), std::string::npos) << joined;
    EXPECT_EQ(optionNames(),
              "return_probability, demand_ratio, opening_weight, session_demand, keep_open, deliveries, storage_limit "
              "and price_per_dose");
    for (const ParameterDescription& entry : parameterDescriptions) {
        EXPECT_NE(joined.find(std::string(entry.name)), std::string::npos) << entry.name;
    }
}

// The page's module tests read the description as the page does, from a
// copy written out in tests/web/unit (they run before the page is built):
// each entry of the description stands there, in its order, with the fields
// the page reads (its words for help may be shorter), so that a changed
// range, default or bound shows here first.
TEST(ParameterWords, ThePageTestsDescriptionIsTheDescriptions) {
    const std::string copy =
        testing::readFile(std::filesystem::path(VIALPOLICY_SOURCE_DIR) / "tests" / "web" / "unit" / "description.mjs");
    std::size_t from = 0;
    for (const ParameterDescription& entry : parameterDescriptions) {
        SCOPED_TRACE(entry.name);
        std::string start = "{ name: \"";
        start.append(entry.name).push_back('"');
        const std::size_t at = copy.find(start, from);
        ASSERT_NE(at, std::string::npos) << "not in the copy, or out of the description's order";
        const std::size_t end = std::min(copy.find("{ name: ", at + 1), copy.find("];", at));
        const std::string record = copy.substr(at, end - at);
        from = at + 1;
        const auto field = [&record](const std::string& key) {
            std::smatch found;
            const std::regex pattern(key + R"(: ("[^"]*"|[^,\s}]+))");
            return std::regex_search(record, found, pattern) ? found[1].str() : std::string("(none)");
        };
        const auto quoted = [](std::string_view text) {
            std::string out(1, '"');
            out.append(text).push_back('"');
            return out;
        };
        const char* const kinds[] = {"integer", "real", "list", "wholeList"};
        EXPECT_EQ(field("kind"), quoted(kinds[static_cast<int>(entry.kind)]));
        EXPECT_EQ(field("label"), quoted(entry.label));
        EXPECT_EQ(field("unit"), quoted(entry.unit));
        EXPECT_EQ(field("default"), quoted(entry.defaultText));
        EXPECT_EQ(field("option"), quoted(entry.option));
        EXPECT_EQ(field("position"), std::to_string(entry.position));
        EXPECT_EQ(field("minimumExcluded"), entry.minimumExcluded ? "true" : "false");
        EXPECT_EQ(std::strtod(field("minimum").c_str(), nullptr), entry.minimum);
        const std::string maximum = field("maximum");
        if (std::isfinite(entry.maximum)) {
            EXPECT_EQ(std::strtod(maximum.c_str(), nullptr), entry.maximum) << maximum;
        } else {
            EXPECT_EQ(maximum, "null");
        }
        std::string relations;
        for (const ParameterRelation& relation : entry.relations) {
            relations.append(relation.other).append(relation.times).push_back(';');
        }
        std::string copied;
        const std::regex relation(R"re(\{ kind: "\w+", other: "(\w*)", times: "(\w*)" \})re");
        for (auto it = std::sregex_iterator(record.begin(), record.end(), relation); it != std::sregex_iterator();
             ++it) {
            copied.append((*it)[1].str()).append((*it)[2].str()).push_back(';');
        }
        EXPECT_EQ(copied, relations);
    }
}

}  // namespace
}  // namespace vialpolicy
