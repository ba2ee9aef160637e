// The built calculator on clinics whose results are known: small ones worked
// out on paper (compared byte for byte, as the files print them), the
// example run (checked against the properties any evaluation must have and
// against the in-process evaluation), and the edges of the parameters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "policy/ModelEvaluation.h"
#include "support/ConsoleText.h"
#include "support/ModelRuns.h"
#include "support/RunProgram.h"

namespace vialpolicy {
namespace {

using testing::ProgramRun;
using testing::readFile;
using testing::resultFileNames;
using testing::runVialpolicy;
using testing::ScratchFolder;

struct Results {
    ProgramRun run;
    std::vector<std::string> files;  // in the order they are written
};

Results runInFreshFolder(const std::vector<std::string>& arguments) {
    ScratchFolder folder;
    Results results;
    results.run = runVialpolicy(arguments, folder.path);
    for (const std::string& name : resultFileNames()) {
        results.files.push_back(readFile(folder.path / name));
    }
    return results;
}

// Rows of comma-terminated fields; every row of a file but the greedy one ends
// with a line end.
std::vector<std::vector<double>> parseRows(const std::string& text, bool lineEnds) {
    std::vector<std::vector<double>> rows;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = lineEnds ? text.find('\n', start) : text.size();
        EXPECT_NE(end, std::string::npos) << "row without line end";
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string row = text.substr(start, end - start);
        EXPECT_TRUE(row.empty() || row.back() == ',') << row;
        std::vector<double> fields;
        std::size_t fieldStart = 0;
        for (std::size_t comma = row.find(','); comma != std::string::npos; comma = row.find(',', fieldStart)) {
            fields.push_back(std::strtod(row.substr(fieldStart, comma - fieldStart).c_str(), nullptr));
            fieldStart = comma + 1;
        }
        rows.push_back(fields);
        start = end + 1;
    }
    return rows;
}

// The files print six significant digits.
void expectPrinted(double printed, double value) {
    EXPECT_NEAR(printed, value, 5e-6 * std::max(std::abs(value), 1e-300) + 1e-300) << value;
}

TEST(EndToEndModel, ExampleRunHoldsTheModelsProperties) {
    const std::int32_t T = 10, D = 20, V = 10, N = 20, M = 2;
    const double L = 100.0;
    const Results r = runInFreshFolder({"10", "100", "20", "10", "20", "2", ""});
    EXPECT_EQ(r.run.status, 0);
    EXPECT_EQ(r.run.out, testing::finishedProgressBytes({5, 16, 25, 35, 45, 56, 65, 75, 86, 95}));

    const auto close = parseRows(r.files[0], true);
    const auto vaccinations = parseRows(r.files[1], true);
    const auto greedyFirst = parseRows(r.files[2], false);
    const auto opened = parseRows(r.files[3], true);
    const auto greedyOpened = parseRows(r.files[4], true);
    ASSERT_EQ(close.size(), 10u);
    ASSERT_EQ(vaccinations.size(), 10u);
    ASSERT_EQ(greedyFirst.size(), 1u);
    ASSERT_EQ(opened.size(), 10u);
    ASSERT_EQ(greedyOpened.size(), 10u);
    EXPECT_NE(r.files[2].back(), '\n');

    const ModelEvaluation e = testing::evaluated(testing::commandLine(T, L, D, V, N, M));

    // Row i holds session t = T - i; field k holds d = D - k.
    for (std::int32_t i = 0; i < T; ++i) {
        const std::int32_t t = T - i;
        ASSERT_EQ(close[i].size(), 20u);
        ASSERT_EQ(vaccinations[i].size(), 20u);
        ASSERT_EQ(opened[i].size(), 20u);
        ASSERT_EQ(greedyOpened[i].size(), 20u);
        for (std::int32_t k = 0; k < D; ++k) {
            const std::int32_t d = D - k;
            SCOPED_TRACE(::testing::Message() << "t=" << t << " d=" << d);
            EXPECT_GE(close[i][k], M);
            EXPECT_LE(close[i][k], N);
            if (t == 1) {
                EXPECT_EQ(close[i][k], N);  // after the last session nothing is worth keeping
            }
            const double ev = vaccinations[i][k];
            EXPECT_LE(ev, V * d * (1 + 1e-5));
            EXPECT_LE(ev, L / T * t * (1 + 1e-5));
            EXPECT_LE(opened[i][k], d * (1 + 1e-5));
            EXPECT_LE(greedyOpened[i][k], d * (1 + 1e-5));
            if (k + 1 < D) {
                EXPECT_GE(ev, vaccinations[i][k + 1] * (1 - 1e-5));  // one vial fewer
            }
            EXPECT_EQ(close[i][k], e.results.optimalClose.at(t, d));
            expectPrinted(ev, e.results.expectedVaccinations.at(t, d));
            expectPrinted(opened[i][k], e.results.expectedOpen.at(t, d));
            expectPrinted(greedyOpened[i][k], e.results.greedyExpectedOpen.at(t, d));
        }
    }
    ASSERT_EQ(greedyFirst[0].size(), 20u);
    for (std::int32_t k = 0; k < D; ++k) {
        EXPECT_GE(vaccinations[0][k], greedyFirst[0][k] * (1 - 1e-5)) << "d=" << D - k;
        expectPrinted(greedyFirst[0][k], e.results.greedyExpectedVaccinations.at(T, D - k));
    }
}

struct KnownRun {
    const char* what;
    std::vector<std::string> arguments;
    std::vector<int> progress;
    std::vector<std::string> files;
};

// Worked out on paper; p = L / (T * N) is every slot's chance to hold a patient.
//
// No vial (D = 0): nothing is evaluated, yet the display goes through both
// sessions; the files hold one empty row per session, the greedy one nothing.
//
// One session (T = 1), p = 1/2 over N = 4 slots, vials of 2 doses: every
// arrival is served while doses last. X ~ Binomial(4, 1/2): with d = 2 or 3
// vials everybody is served, E[X] = 2, from ceil(X/2) vials: 4/16 + 6/16 +
// 2 (4/16 + 1/16) = 5/4; with one vial min(2, X): 4/16 + 2 * 11/16 = 13/8,
// the vial opened unless nobody comes: 15/16.
//
// No opening slots (M = 0): two sessions of two slots, p = 3/4, vials of 2.
// The last session gets 3/2 vaccinations from any stock, its vial opened with
// chance 15/16. With one vial, a patient at slot 1 of the first session is
// worth opening for (1 + 3/4 > 3/2), one at slot 2 is not (1 < 3/2):
// 3/4 * 7/4 + 1/4 * 3/2 = 27/16, vials 3/4 + 1/4 * 15/16 = 63/64; the greedy
// policy gets 3/2 + 1/16 * 3/2 = 51/32 from 15/16 + 1/16 * 15/16 = 255/256
// vials. With two vials both serve everybody: 3, from 15/8 vials.
//
// Only opening slots (M = N = 3): p = 2/3, vials of 3. A session with a vial
// serves its A ~ Binomial(3, 2/3) arrivals: 2, its vial opened with chance
// 26/27. One vial over two sessions goes to the first session unless nobody
// comes to it: 2 + 1/27 * 2 = 56/27, vials 26/27 + 1/27 * 26/27 = 728/729.
// Two vials: 4, from 52/27.
//
// Vials larger than the session (V = 5 > N = 3), slot 1 opening, p = 2/3.
// The last session as above: 2 and 26/27. With one vial in the first session
// the vial is opened at the opening if slot 1 is filled (2/3), serving
// 1 + 4/3; otherwise closing beats opening at slot 2 (2 > 1 + 2/3) and slot 3
// (2 > 1), and the vial goes to the last session: 2/3 * 7/3 + 1/3 * 2 = 20/9,
// vials 2/3 + 1/3 * 26/27 = 80/81. Greedy, slot 1 empty: the later arrivals
// (4/3) if any, else the last session: 56/27 from 728/729 vials. The close
// threshold is slot 1, the last opening slot. With two vials: 4 from 52/27.
//
// Vials of 2^20 doses (V * d above 2^31 at d = 2048), one slot, the opening
// slot, p = 1/2: the patient comes with chance 1/2 and one vial serves him,
// whatever the stock: 0.5 vaccinations and 0.5 vials for every d; the close
// threshold is the opening slot. With a later slot added (L = 1, p = 1/2)
// one vial serves both slots: 1 vaccination, a vial opened unless nobody
// comes (3/4), and opening always pays in the only session.
std::vector<KnownRun> knownRuns() {
    std::string half;
    std::string ones;
    std::string twos;
    std::string threeQuarters;
    for (int d = 0; d < 2048; ++d) {
        half += "0.5,";
        ones += "1,";
        twos += "2,";
        threeQuarters += "0.75,";
    }
    return {
        {"no vial", {"2", "4", "0", "2", "4", "1", ""}, {25, 75}, {"\n\n", "\n\n", "", "\n\n", "\n\n"}},
        {"one session",
         {"1", "2", "3", "2", "4", "1", ""},
         {50},
         {"4,4,4,\n", "2,2,1.625,\n", "2,2,1.625,", "1.25,1.25,0.9375,\n", "1.25,1.25,0.9375,\n"}},
        {"no opening slots",
         {"2", "3", "2", "2", "2", "0", ""},
         {25, 75},
         {"2,1,\n2,2,\n", "3,1.6875,\n1.5,1.5,\n", "3,1.59375,", "1.875,0.984375,\n0.9375,0.9375,\n",
          "1.875,0.996094,\n0.9375,0.9375,\n"}},
        {"only opening slots",
         {"2", "4", "2", "3", "3", "3", ""},
         {25, 75},
         {"3,3,\n3,3,\n", "4,2.07407,\n2,2,\n", "4,2.07407,", "1.92593,0.998628,\n0.962963,0.962963,\n",
          "1.92593,0.998628,\n0.962963,0.962963,\n"}},
        {"vials larger than a session",
         {"2", "4", "2", "5", "3", "1", ""},
         {25, 75},
         {"3,1,\n3,3,\n", "4,2.22222,\n2,2,\n", "4,2.07407,", "1.92593,0.987654,\n0.962963,0.962963,\n",
          "1.92593,0.998628,\n0.962963,0.962963,\n"}},
        {"vials of 2^20 doses",
         {"1", "0.5", "2048", "1048576", "1", "1", ""},
         {50},
         {ones + "\n", half + "\n", half, half + "\n", half + "\n"}},
        {"vials of 2^20 doses, a later slot",
         {"1", "1", "2048", "1048576", "2", "1", ""},
         {50},
         {twos + "\n", ones + "\n", ones, threeQuarters + "\n", threeQuarters + "\n"}},
    };
}

TEST(EndToEndModel, RunsWorkedOutOnPaper) {
    for (const KnownRun& known : knownRuns()) {
        SCOPED_TRACE(known.what);
        const Results r = runInFreshFolder(known.arguments);
        EXPECT_EQ(r.run.status, 0);
        EXPECT_EQ(r.run.out, testing::finishedProgressBytes(known.progress));
        for (std::size_t f = 0; f < known.files.size(); ++f) {
            EXPECT_EQ(r.files[f], known.files[f]) << resultFileNames()[f];
        }
    }
}

}  // namespace
}  // namespace vialpolicy
