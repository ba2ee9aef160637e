// The manual pages against the programs they describe: every argument,
// option, file and exit status that a program's --help names appears in its
// page, the page has the sections a reader looks for, names the version the
// program reports, and refers to every other program of the project.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "run/ParameterDescription.h"
#include "support/RunProgram.h"

namespace {

using namespace vialpolicy::testing;

struct Program {
    std::string name;
    std::string executable;
};

const std::vector<Program>& programs() {
    static const std::vector<Program> all{
        {"vialpolicy", VIALPOLICY_EXECUTABLE},
        {"vialpolicy-report", VIALPOLICY_REPORT_EXECUTABLE},
        {"vialpolicy-sweep", VIALPOLICY_SWEEP_EXECUTABLE},
        {"vialpolicy-simulate", VIALPOLICY_SIMULATE_EXECUTABLE},
    };
    return all;
}

std::string pageSource(const Program& program) {
    return readFile(std::filesystem::path(VIALPOLICY_MAN_DIR) / (program.name + ".1"));
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// The page's words as a reader sees them: font changes dropped, escaped
// characters made plain (the macros at the line starts are left in place).
std::string plainText(std::string roff) {
    roff = std::regex_replace(roff, std::regex(R"(\\f[BIRP])"), "");
    replaceAll(roff, "\\-", "-");
    replaceAll(roff, "\\&", "");
    replaceAll(roff, "\\e", "\\");
    return roff;
}

// The lines of one section, from its .SH line to the next.
std::vector<std::string> section(const std::string& roff, const std::string& heading) {
    std::vector<std::string> body;
    bool inside = false;
    for (const std::string& line : lines(roff)) {
        if (line.rfind(".SH", 0) == 0) {
            std::string name = line.substr(3);
            name.erase(0, name.find_first_not_of(" \""));
            name.erase(name.find_last_not_of(" \"") + 1);
            inside = name == heading;
        } else if (inside) {
            body.push_back(line);
        }
    }
    return body;
}

// What --help names: the words of the usage lines and the first word of each
// entry of its lists of arguments and options (UPPER_CASE or --option), and
// every file name (NAME.csv, NAME.CSV, NAME.html).
std::set<std::string> namedInHelp(const std::string& help, const std::string& program) {
    std::set<std::string> names;
    const std::regex usageLine("^(usage:)?\\s*" + program + " (.*)$");
    const std::regex listEntry(R"(^\s{2,}(--?[a-z][a-z-]*|[A-Z][A-Z_]+)\b)");
    const std::regex fileName(R"(\b[A-Za-z_]+\.(csv|CSV|html)\b)");
    const std::regex word(R"([^\s\[\]|]+)");
    std::smatch match;
    for (const std::string& line : lines(help)) {
        if (std::regex_match(line, match, usageLine)) {
            const std::string rest = match[2];
            for (auto w = std::sregex_iterator(rest.begin(), rest.end(), word); w != std::sregex_iterator(); ++w) {
                std::string name = w->str();
                replaceAll(name, "...", "");
                if (!name.empty()) {
                    names.insert(name);
                }
            }
        } else if (std::regex_search(line, match, listEntry)) {
            names.insert(match[1]);
        }
        for (auto f = std::sregex_iterator(line.begin(), line.end(), fileName); f != std::sregex_iterator(); ++f) {
            names.insert(f->str());
        }
    }
    return names;
}

// The statuses listed after "Exit status:" in --help, up to the next blank line.
std::set<std::string> statusesInHelp(const std::string& help) {
    std::set<std::string> statuses;
    const std::size_t start = help.find("Exit status:");
    if (start == std::string::npos) {
        return statuses;
    }
    const std::size_t end = help.find("\n\n", start);
    const std::string text = help.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::regex status(R"([:,]\s*(\d+)\s+[a-z])");
    for (auto s = std::sregex_iterator(text.begin(), text.end(), status); s != std::sregex_iterator(); ++s) {
        statuses.insert((*s)[1]);
    }
    return statuses;
}

// The tags of the EXIT STATUS section: the line after each .TP.
std::set<std::string> statusesInPage(const std::string& roff) {
    std::set<std::string> tags;
    const std::vector<std::string> body = section(plainText(roff), "EXIT STATUS");
    for (std::size_t i = 0; i + 1 < body.size(); ++i) {
        if (body[i].rfind(".TP", 0) == 0) {
            std::string tag = body[i + 1];
            if (tag.rfind(".B ", 0) == 0) {
                tag.erase(0, 3);
            }
            tags.insert(tag);
        }
    }
    return tags;
}

bool containsWord(const std::string& text, const std::string& name) {
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        const auto wordCharacter = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
        const bool startsWord = at == 0 || !wordCharacter(text[at - 1]);
        const bool endsWord = at + name.size() == text.size() || !wordCharacter(text[at + name.size()]);
        if (startsWord && endsWord) {
            return true;
        }
    }
    return false;
}

// What the program prints for --help (empty, with a failure, when it does not succeed).
std::string helpOf(const Program& program) {
    ScratchFolder folder;
    const ProgramRun help = runProgram(program.executable, {"--help"}, folder.path);
    EXPECT_EQ(help.status, 0);
    return help.status == 0 ? help.out : std::string();
}

TEST(ManPages, NameEveryArgumentOptionAndFileThatHelpNames) {
    for (const Program& program : programs()) {
        SCOPED_TRACE(program.name);
        const std::set<std::string> names = namedInHelp(helpOf(program), program.name);
        // The help of every program names at least its usage line's words.
        EXPECT_GE(names.size(), 3u);
        const std::string page = plainText(pageSource(program));
        for (const std::string& name : names) {
            EXPECT_TRUE(containsWord(page, name)) << name << " is in --help but not in the manual page";
        }
    }
}

TEST(ManPages, ListEveryExitStatusThatHelpNames) {
    for (const Program& program : programs()) {
        SCOPED_TRACE(program.name);
        const std::set<std::string> inHelp = statusesInHelp(helpOf(program));
        EXPECT_FALSE(inHelp.empty()) << "--help names no exit status";
        const std::set<std::string> inPage = statusesInPage(pageSource(program));
        for (const std::string& status : inHelp) {
            EXPECT_EQ(inPage.count(status), 1u) << "exit status " << status << " is not in the page's EXIT STATUS";
        }
    }
}

TEST(ManPages, HaveTheSectionsAndVersionOfTheirProgram) {
    ScratchFolder folder;
    for (const Program& program : programs()) {
        SCOPED_TRACE(program.name);
        const std::string roff = pageSource(program);
        ASSERT_FALSE(roff.empty());
        for (const char* heading :
             {"NAME", "SYNOPSIS", "DESCRIPTION", "EXIT STATUS", "FILES", "EXAMPLES", "SEE ALSO"}) {
            EXPECT_FALSE(section(roff, heading).empty()) << "no section " << heading;
        }
        const std::vector<std::string> name = section(plainText(roff), "NAME");
        ASSERT_FALSE(name.empty());
        EXPECT_EQ(name[0].rfind(program.name + " - ", 0), 0u) << name[0];

        // .TH TITLE SECTION DATE "vialpolicy VERSION" ...
        const ProgramRun version = runProgram(program.executable, {"--version"}, folder.path);
        ASSERT_EQ(version.status, 0);
        const std::string number = version.out.substr(version.out.rfind(' ') + 1);
        std::smatch header;
        ASSERT_TRUE(std::regex_search(roff, header, std::regex(R"re(^\.TH \S+ 1 \S+ "vialpolicy ([^"]+)")re")));
        EXPECT_EQ(header[1].str() + "\n", number);

        const std::vector<std::string> seeAlso = section(plainText(roff), "SEE ALSO");
        std::string references;
        for (const std::string& line : seeAlso) {
            references += line + "\n";
        }
        for (const Program& other : programs()) {
            if (other.name != program.name) {
                EXPECT_NE(references.find(".BR " + other.name + " (1)"), std::string::npos)
                    << "SEE ALSO does not name " << other.name << "(1)";
            }
        }
    }
}

// A run without a session accepts any finite demand (nothing is spread over
// slots); every page that lists DEMAND says so next to its upper bound.
TEST(ManPages, SayWhatDemandIsAcceptedWithoutASession) {
    for (const Program& program : programs()) {
        if (program.name == "vialpolicy-sweep") {
            continue;  // its grid's columns are described in its own terms
        }
        SCOPED_TRACE(program.name);
        const std::string page = plainText(pageSource(program));
        const std::size_t demand = page.find(".I DEMAND\n");
        ASSERT_NE(demand, std::string::npos);
        const std::string entry = page.substr(demand, page.find(".TP", demand) - demand);
        EXPECT_NE(entry.find("with no session, any finite number 0 or more"), std::string::npos) << entry;
    }
}

// The model options' entries in the pages of the programs that take them:
// each entry's text, its lines joined and the fonts dropped, holds the values
// accepted and the default in the words the parameters' description gives
// (acceptedWords), so that a changed range or default shows here first.
TEST(ManPages, TellEachModelOptionsAcceptedValuesAsTheDescriptionDoes) {
    for (const Program& program : programs()) {
        if (program.name == "vialpolicy-sweep") {
            continue;  // its grid columns take the options; its page lists the sweep's own
        }
        SCOPED_TRACE(program.name);
        const std::vector<std::string> options = section(plainText(pageSource(program)), "OPTIONS");
        for (std::size_t p = vialpolicy::positionalParameterCount; p < vialpolicy::parameterDescriptions.size();
             ++p) {
            const vialpolicy::ParameterDescription& entry = vialpolicy::parameterDescriptions[p];
            std::string heading = ".BI ";
            heading.append(entry.option).push_back(' ');
            std::string text;
            bool inside = false;
            for (const std::string& line : options) {
                if (line.rfind(heading, 0) == 0) {
                    inside = true;
                } else if (inside && (line.rfind(".TP", 0) == 0 || line.rfind(".PP", 0) == 0 ||
                                      line.rfind(".SH", 0) == 0)) {
                    break;
                } else if (inside) {
                    // A macro's words are the text after it: ".I K", ".BR --demand-ratio );".
                    const std::size_t start = line.rfind('.', 0) == 0 ? line.find(' ') : 0;
                    if (start != std::string::npos) {
                        if (!text.empty()) {
                            text.push_back(' ');
                        }
                        text.append(line, start == 0 ? 0 : start + 1);
                    }
                }
            }
            EXPECT_TRUE(inside) << entry.option << " has no entry";
            EXPECT_NE(text.find(vialpolicy::acceptedWords(entry)), std::string::npos)
                << entry.option << ": \"" << vialpolicy::acceptedWords(entry) << "\" not in: " << text;
        }
    }
}

}  // namespace
