// The report program end to end, against the calculator run on the same
// command line: its own console of named steps, the same refusals, and the page's numbers equal to
// those of the result files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/MarkupElements.h"
#include "support/RunProgram.h"

namespace vialpolicy::testing {
namespace {

ProgramRun runReport(const std::vector<std::string>& arguments, const std::filesystem::path& folder) {
    return runProgram(VIALPOLICY_REPORT_EXECUTABLE, arguments, folder);
}

// The fields of the first row of a result file.
std::vector<std::string> firstRow(const std::string& file) {
    std::vector<std::string> fields;
    std::istringstream row(file.substr(0, file.find('\n')));
    for (std::string field; std::getline(row, field, ',');) {
        fields.push_back(field);
    }
    return fields;
}

// A value as the result files write it: six significant digits.
std::string asWrittenInFiles(const std::string& fullPrecision) {
    std::ostringstream text;
    text << std::strtod(fullPrecision.c_str(), nullptr);
    return text.str();
}

// The report's console: one line rewritten in place after carriage
// returns, "Step K of 3, NAME: P%", the steps in order, each named as the
// run goes through it, the percentages of a step never going back, and the
// last line the last step at 100%. The induction takes the smallest part of
// a report's time, so a single percentage of its sessions would stand at
// 100% long before the end.
// With opened vials kept, the same clinic without them adds its induction
// and its rules as steps 2 and 3 of 5.
const std::vector<std::string>& reportSteps() {
    static const std::vector<std::string> names{"calculating the policies", "comparing the clinic rules",
                                                "simulating 2000 horizons of each policy"};
    return names;
}

void expectStepsInOrder(const std::string& console, const std::vector<std::string>& names = reportSteps()) {
    ASSERT_FALSE(console.empty());
    EXPECT_EQ(console.front(), '\r');
    const int steps = static_cast<int>(names.size());
    const std::regex shape(R"(Step ([1-9]) of )" + std::to_string(steps) + R"(, (.*): (\d+)% *)");
    int step = 0;
    int percent = -1;
    std::vector<int> seen;
    std::string last;
    std::istringstream lines(console.substr(1));
    for (std::string line; std::getline(lines, line, '\r');) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, shape)) << line;
        const int k = std::stoi(match[1]);
        const int p = std::stoi(match[3]);
        ASSERT_LE(k, steps) << line;
        EXPECT_EQ(match[2], names[static_cast<std::size_t>(k - 1)]);
        EXPECT_GE(k, step) << line;
        if (k != step) {
            EXPECT_EQ(p, 0) << line;  // each step is shown from its start
            seen.push_back(k);
        } else {
            EXPECT_GT(p, percent) << line;
        }
        step = k;
        percent = p;
        last = line;
    }
    std::vector<int> every;
    for (int k = 1; k <= steps; ++k) {
        every.push_back(k);
    }
    EXPECT_EQ(seen, every);
    // A last line shorter than one before it is padded with spaces over it.
    last.erase(last.find_last_not_of(' ') + 1);
    EXPECT_EQ(last, "Step " + std::to_string(steps) + " of " + std::to_string(steps) + ", " + names.back() + ": 100%");
    EXPECT_EQ(console.find('\n'), std::string::npos);
}

// Standard output not a terminal: the steps are on standard error, the line
// ended once the run is over, and standard output stays empty.
std::string stepsShown(const ProgramRun& run) {
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(run.errors.empty());
    EXPECT_EQ(run.errors.back(), '\n') << run.errors;
    return run.errors.substr(0, run.errors.find('\n'));
}

TEST(ReportProgram, PageNumbersEqualTheCalculatorsFilesAndTheConsoleNamesEveryStep) {
    const std::vector<std::vector<std::string>> commandLines{
        {"10", "100", "12", "10", "20", "2", "run-"}, {"3", "5", "4", "3", "4", "1", "run-"}, {"1", "2", "1", "1", "3", "0", ""}};
    for (const std::vector<std::string>& arguments : commandLines) {
        SCOPED_TRACE(arguments[0] + " " + arguments[1] + " " + arguments[2]);
        ScratchFolder reportFolder;
        ScratchFolder calculatorFolder;
        const ProgramRun report = runReport(arguments, reportFolder.path);
        const ProgramRun calculator = runVialpolicy(arguments, calculatorFolder.path);
        ASSERT_EQ(report.status, 0) << report.errors;
        ASSERT_EQ(calculator.status, 0);
        expectStepsInOrder(stepsShown(report));
        EXPECT_EQ(std::count(report.errors.begin(), report.errors.end(), '\n'), 1) << report.errors;

        // The page is the only file, named after the prefix.
        const std::string prefix = arguments[6];
        std::vector<std::string> written;
        for (const auto& entry : std::filesystem::directory_iterator(reportFolder.path)) {
            written.push_back(entry.path().filename().string());
        }
        ASSERT_EQ(written, std::vector<std::string>{prefix + "Report.html"});
        const std::string page = readFile(reportFolder.path / (prefix + "Report.html"));

        const std::string files[] = {"ExpectedVaccinations.CSV", "GreedyExpectedVaccinations.CSV",
                                     "ExpectedOpen.CSV", "GreedyExpectedOpen.CSV"};
        // The points of the two charts by starting stock (the rules' charts run over slots).
        std::vector<Attributes> points;
        for (const Attributes& point : findElements(page, "circle", "point")) {
            if (point.count("data-vials") != 0) {
                points.push_back(point);
            }
        }
        const std::size_t D = static_cast<std::size_t>(std::stoi(arguments[2]));
        ASSERT_EQ(points.size(), 4 * D);
        for (std::size_t f = 0; f < 4; ++f) {
            // Files hold d = D down to 1; the chart d = 1 up to D.
            const std::vector<std::string> row = firstRow(readFile(calculatorFolder.path / (prefix + files[f])));
            ASSERT_EQ(row.size(), D) << files[f];
            for (std::size_t d = 1; d <= D; ++d) {
                EXPECT_EQ(asWrittenInFiles(points[f * D + d - 1].at("data-value")), row[D - d]) << files[f] << " d=" << d;
            }
        }
        // The close threshold of every session, first row of the file the first session.
        std::istringstream closeFile(readFile(calculatorFolder.path / (prefix + "OptimalClose.CSV")));
        std::map<std::pair<int, int>, std::string> shown;
        for (const Attributes& cell : findElements(page, "rect", "cell")) {
            for (int session = std::stoi(cell.at("data-session-from")); session <= std::stoi(cell.at("data-session-to"));
                 ++session) {
                for (int d = std::stoi(cell.at("data-vials-from")); d <= std::stoi(cell.at("data-vials-to")); ++d) {
                    shown[std::make_pair(session, d)] = cell.at("data-value");
                }
            }
        }
        int session = 0;
        for (std::string line; std::getline(closeFile, line);) {
            ++session;
            const std::vector<std::string> row = firstRow(line);
            for (std::size_t d = 1; d <= D; ++d) {
                EXPECT_EQ(shown[std::make_pair(session, static_cast<int>(d))], row[D - d]) << "session " << session << " d=" << d;
            }
        }
        EXPECT_EQ(session, std::stoi(arguments[0]));

        // The planners' figures of each policy and the best rule, from the
        // expectations the page gives elsewhere: the wastage factor is the
        // doses opened over the vaccinations, the patients not vaccinated the
        // demand less the vaccinations.
        std::map<std::pair<std::string, std::string>, double> figure;
        for (const Attributes& cell : findElements(page, "td")) {
            if (cell.count("data-metric") != 0 && cell.count("data-policy") != 0) {
                figure[{cell.at("data-metric"), cell.at("data-policy")}] = std::strtod(cell.at("data-value").c_str(), nullptr);
            }
        }
        std::map<std::string, std::pair<double, double>> expectations;  // vaccinations, vials opened
        for (const std::string policy : {"optimal", "greedy"}) {
            expectations[policy] = {figure.at({"vaccinations", policy}), figure.at({"vials_opened", policy})};
        }
        for (const Attributes& cell : findElements(page, "td")) {
            if (cell.count("data-rule") != 0 && cell.at("data-rule") == "last-slot" && cell.count("data-metric") != 0) {
                const double value = std::strtod(cell.at("data-value").c_str(), nullptr);
                if (cell.at("data-metric") == "vaccinations") {
                    expectations["last-slot"].first = value;
                } else if (cell.at("data-metric") == "vials_opened") {
                    expectations["last-slot"].second = value;
                }
            }
        }
        ASSERT_EQ(expectations.size(), 3u);
        const double V = std::stod(arguments[3]);
        const double L = std::stod(arguments[1]);
        for (const auto& [policy, expected] : expectations) {
            SCOPED_TRACE(policy);
            const auto [vaccinations, vialsOpened] = expected;
            EXPECT_EQ(figure.at({"wastage_factor", policy}), (V * vialsOpened) / vaccinations);
            EXPECT_EQ(figure.at({"unvaccinated", policy}), L - vaccinations);
            EXPECT_GE(figure.at({"wastage_factor", policy}), 1.0);
        }
        EXPECT_NE(page.find("ratios of expectations"), std::string::npos);
        EXPECT_EQ(figure.count({"cost_per_vaccination", "optimal"}), 0u);  // no price, no cost
    }
}

TEST(ReportProgram, RefusesWhatTheCalculatorRefusesWithTheSameMessageUnderItsName) {
    const std::vector<std::vector<std::string>> commandLines{
        {"10", "100", "12", "0", "20", "2", ""},    // no dose in a vial
        {"10", "1000", "12", "10", "20", "2", ""},  // more patients than slots
        {"-1", "1", "1", "1", "1", "0", ""},        // negative horizon
        {"2", "2", "2", "2", "3", "4", ""},         // more opening slots than slots
    };
    for (const std::vector<std::string>& arguments : commandLines) {
        SCOPED_TRACE(arguments[0] + " " + arguments[1] + " " + arguments[3] + " " + arguments[5]);
        ScratchFolder reportFolder;
        ScratchFolder calculatorFolder;
        const ProgramRun report = runReport(arguments, reportFolder.path);
        const ProgramRun calculator = runVialpolicy(arguments, calculatorFolder.path);
        EXPECT_EQ(calculator.status, 2);
        EXPECT_EQ(report.status, calculator.status);
        // The same line, with the report's own name in front.
        ASSERT_EQ(calculator.errors.rfind("vialpolicy: ", 0), 0u) << calculator.errors;
        EXPECT_EQ(report.errors, "vialpolicy-report: " + calculator.errors.substr(std::string("vialpolicy: ").size()));
        EXPECT_EQ(report.out, "");
        EXPECT_TRUE(std::filesystem::is_empty(reportFolder.path));
    }

    ScratchFolder folder;
    const ProgramRun tooFew = runReport({"10", "100", "12"}, folder.path);
    EXPECT_EQ(tooFew.status, 2);
    EXPECT_NE(tooFew.errors.find("usage: vialpolicy-report"), std::string::npos);
    const ProgramRun help = runReport({"--help"}, folder.path);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Report.html"), std::string::npos);
}

TEST(ReportProgram, PageThatCannotBeWrittenGivesOneLineAndStatusOne) {
    ScratchFolder folder;
    // A page name taken by a folder (a folder that does not exist is told
    // before the run: OutputFaults_test).
    std::filesystem::create_directory(folder.path / "taken-Report.html");
    for (const std::string prefix : {"taken-"}) {
        SCOPED_TRACE(prefix);
        const ProgramRun run = runReport({"2", "3", "2", "2", "3", "1", prefix}, folder.path);
        EXPECT_EQ(run.status, 1);
        expectStepsInOrder(stepsShown(run));
        // The steps' line, ended, then the one line of the fault.
        const std::string fault = run.errors.substr(run.errors.find('\n') + 1);
        EXPECT_EQ(std::count(fault.begin(), fault.end(), '\n'), 1) << run.errors;
        EXPECT_EQ(fault.rfind("vialpolicy-report: " + prefix + "Report.html: ", 0), 0u) << run.errors;
    }
    // Nothing is left behind but the folder that was there.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path)) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{"taken-Report.html"});
}

// A price per dose given to the report shows the costs beside the other
// planners' figures: the doses opened (vials times their doses) times the
// price, over the vaccinations.
TEST(ReportProgram, APricePerDoseShowsTheCostPerVaccination) {
    ScratchFolder folder;
    ASSERT_EQ(runReport({"10", "100", "20", "10", "20", "2", "p-", "--price-per-dose", "0.5"}, folder.path).status, 0);
    const std::string page = readFile(folder.path / "p-Report.html");
    std::map<std::pair<std::string, std::string>, double> figure;
    for (const Attributes& cell : findElements(page, "td")) {
        if (cell.count("data-metric") != 0 && cell.count("data-policy") != 0) {
            figure[{cell.at("data-metric"), cell.at("data-policy")}] = std::strtod(cell.at("data-value").c_str(), nullptr);
        }
    }
    for (const std::string policy : {"optimal", "greedy"}) {
        SCOPED_TRACE(policy);
        const double vaccinations = figure.at({"vaccinations", policy});
        const double dosesOpened = figure.at({"vials_opened", policy}) * 10.0;
        EXPECT_EQ(figure.at({"cost_per_vaccination", policy}), (dosesOpened * 0.5) / vaccinations);
    }
    EXPECT_NE(page.find("--price-per-dose 0.5"), std::string::npos);
}

// Every cell of a page that carries a figure, keyed by its attributes but
// data-value, with the exact value it carries.
std::map<std::string, double> figuresOf(const std::string& page, const std::string& marker) {
    std::map<std::string, double> figures;
    for (const Attributes& cell : findElements(page, "td")) {
        if (cell.count(marker) == 0 || cell.count("data-value") == 0) {
            continue;
        }
        std::string key;
        for (const auto& [name, value] : cell) {
            if (name != "data-value") {
                key += name + "=" + value + " ";
            }
        }
        EXPECT_EQ(figures.count(key), 0u) << key;
        figures[key] = std::strtod(cell.at("data-value").c_str(), nullptr);
    }
    return figures;
}

// The figures a report page gives of one clinic: its summary, its planners'
// figures and its best last opening slot, as the section on kept vials
// names them.
std::map<std::string, double> ownFigures(const std::string& page) {
    const std::map<std::string, double> cells = figuresOf(page, "data-metric");
    const auto cell = [&cells](const std::string& key) {
        const auto found = cells.find(key);
        EXPECT_NE(found, cells.end()) << key;
        return found == cells.end() ? -1.0 : found->second;
    };
    std::map<std::string, double> own;
    for (const std::string policy : {"optimal", "greedy"}) {
        for (const std::string metric : {"vaccinations", "doses_wasted", "wastage_rate", "wastage_factor"}) {
            own[policy + " " + metric] = cell("data-metric=" + metric + " data-policy=" + policy + " ");
        }
    }
    // The summary's difference: optimal less always open.
    own["optimal gain"] = cell("data-metric=vaccinations data-policy=difference ");
    const std::vector<Attributes> best = findElements(page, "p");
    for (const Attributes& p : best) {
        if (p.count("id") != 0 && p.at("id") == "best-last-slot") {
            own["last-slot slot"] = std::stod(p.at("data-slot"));
        }
    }
    own["last-slot vaccinations"] = cell("data-metric=vaccinations data-rule=last-slot data-slot=" +
                                         std::to_string(static_cast<int>(own["last-slot slot"])) + " ");
    return own;
}

// With opened vials kept the page sets the run against the same clinic
// without: the kept column holds the run's own figures, the other those of
// a report of the same clinic without the option, to the bit; the
// calculator's files with and without the option agree with both. Without
// the option, or with --keep-open 0, there is no such section and the page
// is the same bytes.
TEST(ReportProgram, KeptVialsAreSetAgainstTheSameClinicWithoutThem) {
    const std::vector<std::string> clinic{"6", "40", "10", "5", "10", "2", "run-"};
    ScratchFolder kept;
    ScratchFolder none;
    ScratchFolder zero;
    std::vector<std::string> withOption = clinic;
    withOption.insert(withOption.end(), {"--keep-open", "2"});
    std::vector<std::string> withZero = clinic;
    withZero.insert(withZero.end(), {"--keep-open=0"});
    const ProgramRun keptRun = runReport(withOption, kept.path);
    const ProgramRun noneRun = runReport(clinic, none.path);
    const ProgramRun zeroRun = runReport(withZero, zero.path);
    ASSERT_EQ(keptRun.status, 0) << keptRun.errors;
    ASSERT_EQ(noneRun.status, 0) << noneRun.errors;
    ASSERT_EQ(zeroRun.status, 0) << zeroRun.errors;
    expectStepsInOrder(stepsShown(keptRun), {"calculating the policies", "calculating the policies with opened vials not kept",
                                     "finding the best last opening slot with opened vials not kept",
                                     "comparing the clinic rules", "simulating 2000 horizons of each policy"});
    expectStepsInOrder(stepsShown(noneRun));
    EXPECT_EQ(zeroRun.errors, noneRun.errors);

    const std::string keptPage = readFile(kept.path / "run-Report.html");
    const std::string nonePage = readFile(none.path / "run-Report.html");
    EXPECT_EQ(readFile(zero.path / "run-Report.html"), nonePage);
    EXPECT_EQ(nonePage.find("Keeping opened vials"), std::string::npos);
    EXPECT_EQ(nonePage.find("data-keep-open"), std::string::npos);
    EXPECT_NE(keptPage.find("<h2>Keeping opened vials</h2>"), std::string::npos);
    EXPECT_NE(keptPage.find("<code>--keep-open 2</code>"), std::string::npos);

    const std::map<std::string, double> section = figuresOf(keptPage, "data-keep-open");
    const std::map<std::string, double> keptOwn = ownFigures(keptPage);
    const std::map<std::string, double> noneOwn = ownFigures(nonePage);
    ASSERT_EQ(keptOwn.size(), 11u);
    for (const auto& [figure, keptValue] : keptOwn) {
        SCOPED_TRACE(figure);
        const std::string policy = figure.substr(0, figure.find(' '));
        const std::string metric = figure.substr(figure.find(' ') + 1);
        const std::string key = "data-keeping-metric=" + metric + " data-keeping-policy=" + policy + " ";
        const auto column = [&](const std::string& which) {
            const auto found = section.find("data-keep-open=" + which + " " + key);
            EXPECT_NE(found, section.end()) << which;
            return found == section.end() ? -1.0 : found->second;
        };
        EXPECT_EQ(column("2"), keptValue);
        EXPECT_EQ(column("0"), noneOwn.at(figure));
        EXPECT_EQ(column("difference"), keptValue - noneOwn.at(figure));
    }
    EXPECT_EQ(section.size(), 3 * keptOwn.size());
    // Keeping is worth something here, and never loses the optimal policy a vaccination.
    EXPECT_GT(keptOwn.at("optimal vaccinations"), noneOwn.at("optimal vaccinations"));
    EXPECT_LT(keptOwn.at("optimal doses_wasted"), noneOwn.at("optimal doses_wasted"));

    // The calculator's files of the same clinic, with the option and without.
    const std::pair<std::vector<std::string>, const std::map<std::string, double>*> runs[] = {
        {withOption, &keptOwn}, {clinic, &noneOwn}};
    for (const auto& [arguments, own] : runs) {
        ScratchFolder calculator;
        ASSERT_EQ(runVialpolicy(arguments, calculator.path).status, 0);
        const std::string optimal = firstRow(readFile(calculator.path / "run-ExpectedVaccinations.CSV")).front();
        const std::string greedy = firstRow(readFile(calculator.path / "run-GreedyExpectedVaccinations.CSV")).front();
        std::ostringstream optimalText;
        optimalText << own->at("optimal vaccinations");
        std::ostringstream greedyText;
        greedyText << own->at("greedy vaccinations");
        EXPECT_EQ(optimalText.str(), optimal);
        EXPECT_EQ(greedyText.str(), greedy);
    }
}

}  // namespace
}  // namespace vialpolicy::testing
