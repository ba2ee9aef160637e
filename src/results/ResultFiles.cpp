#include "results/ResultFiles.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace vialpolicy {

namespace {

// Records the first failure of one file, with the system's reason.
struct FileReport {
    std::string path;
    std::string reason;
};

void noteFailure(FileReport& report, std::ofstream& file, const char* action) {
    if (report.reason.empty() && file.fail()) {
        report.reason = std::string(action) + ": " + (errno != 0 ? std::strerror(errno) : "unknown error");
    }
}

template <typename Row>
bool writeFile(const std::string& path, std::ofstream& file, Row writeRows, std::ostream& errors) {
    FileReport report{path, {}};
    errno = 0;
    file.open(path, std::ios::out | std::ios::trunc);
    if (!file.is_open()) {
        noteFailure(report, file, "cannot create");
    } else {
        errno = 0;
        writeRows(file);
        noteFailure(report, file, "cannot write");
        errno = 0;
        file.close();
        noteFailure(report, file, "cannot close");
    }
    if (!report.reason.empty()) {
        errors << "vialpolicy: " << report.path << ": " << report.reason << '\n' << std::flush;
        return false;
    }
    return true;
}

}  // namespace

int writeResultFiles(const std::string& dirpath, std::int32_t Nses, std::int32_t IInv, const ResultTables& results,
                     std::ostream& errors) {
    const std::int32_t T = Nses;
    const std::int32_t D = IInv;
    const std::string fname1 = "OptimalClose.CSV";
    const std::string fname2 = "ExpectedVaccinations.CSV";
    const std::string fname3 = "GreedyExpectedVaccinations.CSV";
    const std::string fname4 = "ExpectedOpen.CSV";
    const std::string fname5 = "GreedyExpectedOpen.CSV";
    const std::string fpath1 = dirpath + fname1;
    const std::string fpath2 = dirpath + fname2;
    const std::string fpath3 = dirpath + fname3;
    const std::string fpath4 = dirpath + fname4;
    const std::string fpath5 = dirpath + fname5;
    std::ofstream myfile1;
    std::ofstream myfile2;
    std::ofstream myfile3;
    std::ofstream myfile4;
    std::ofstream myfile5;

    // Every session, first of the horizon first; the values at the opening
    // with nobody carried over (j = 0).
    auto allSessions = [T, D](const Table2<double>& table) {
        return [T, D, &table](std::ofstream& file) {
            for (std::int32_t t = T; t >= 1; --t) {
                for (std::int32_t d = D; d >= 1; --d) {
                    file << table.at(t, d) << ',';
                }
                file << std::endl;
            }
        };
    };

    int failed = 0;
    failed += !writeFile(
        fpath1, myfile1,
        [T, D, &results](std::ofstream& file) {
            for (std::int32_t t = T; t >= 1; --t) {
                for (std::int32_t d = D; d >= 1; --d) {
                    file << results.optimalClose.at(t, d) << ',';
                }
                file << std::endl;
            }
        },
        errors);
    failed += !writeFile(fpath2, myfile2, allSessions(results.expectedVaccinations), errors);
    // The greedy expectation is given for the first session of the horizon
    // only, as a single row with no line end.
    failed += !writeFile(
        fpath3, myfile3,
        [T, D, &results](std::ofstream& file) {
            for (std::int32_t d = D; d >= 1; --d) {
                file << results.greedyExpectedVaccinations.at(T, d) << ',';
            }
        },
        errors);
    failed += !writeFile(fpath4, myfile4, allSessions(results.expectedOpen), errors);
    failed += !writeFile(fpath5, myfile5, allSessions(results.greedyExpectedOpen), errors);
    return failed;
}

}  // namespace vialpolicy
