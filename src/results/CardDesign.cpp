#include "results/CardDesign.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace vialpolicy {

namespace {

// The most sessions at the horizon's end with a row each.
constexpr std::int32_t cardLastRowsAlone = 4;

// The bands of sessions 1..T of a design, in calendar order, in a horizon
// of `horizon` sessions.
std::vector<SessionGroup> sessionBands(const ResultTables& results, std::int32_t T, std::int32_t D,
                                       const CardDesign& design, std::int32_t horizon) {
    std::vector<SessionGroup> bands;
    const std::int32_t rows = std::max(1, std::min(design.rows, T));
    if (design.cut == SessionCut::evenly) {
        for (std::int32_t b = 0; b < rows; ++b) {
            const std::int32_t first = 1 + static_cast<std::int32_t>(static_cast<std::int64_t>(b) * T / rows);
            const std::int32_t last = static_cast<std::int32_t>(static_cast<std::int64_t>(b + 1) * T / rows);
            bands.push_back({first, last});
        }
        return bands;
    }
    // How much each session's row differs from the next one's, with a share
    // of the mean added so that a long stretch of alike rows is cut too.
    std::vector<double> change(static_cast<std::size_t>(T) + 1, 0.0);
    double total = 0.0;
    for (std::int32_t session = 1; session < T; ++session) {
        std::int64_t differ = 0;
        for (std::int32_t d = 1; d <= D; ++d) {
            differ += std::abs(results.optimalClose.at(horizon - session + 1, d) -
                               results.optimalClose.at(horizon - session, d));
        }
        change[static_cast<std::size_t>(session)] = static_cast<double>(differ);
        total += static_cast<double>(differ);
    }
    const double floor = T > 1 ? total / static_cast<double>(T - 1) / 2.0 + 1e-9 : 1.0;
    double all = 0.0;
    for (std::int32_t session = 1; session <= T; ++session) {
        change[static_cast<std::size_t>(session)] += floor;
        all += change[static_cast<std::size_t>(session)];
    }
    const double each = all / static_cast<double>(rows);
    double seen = 0.0;
    std::int32_t first = 1;
    for (std::int32_t session = 1; session <= T; ++session) {
        seen += change[static_cast<std::size_t>(session)];
        const bool lastBand = static_cast<std::int32_t>(bands.size()) + 1 == rows;
        if (session == T || (!lastBand && seen >= each * static_cast<double>(bands.size() + 1))) {
            bands.push_back({first, session});
            first = session + 1;
        }
    }
    return bands;
}

// The last sessions have a row each: nothing comes after the last, so the
// optimal policy opens for any late patient there, however few vials are
// left, and the few sessions before it close less and less early; their
// rows change the fastest. The sessions before them are cut into the
// design's other rows.
std::vector<SessionGroup> sessionBands(const ResultTables& results, std::int32_t T, std::int32_t D,
                                       const CardDesign& design) {
    const std::int32_t alone = std::min({cardLastRowsAlone, design.rows / 5, T - 1});
    if (alone >= 1) {
        CardDesign before = design;
        before.rows = design.rows - alone;
        std::vector<SessionGroup> bands = sessionBands(results, T - alone, D, before, T);
        for (std::int32_t session = T - alone + 1; session <= T; ++session) {
            bands.push_back({session, session});
        }
        return bands;
    }
    return sessionBands(results, T, D, design, T);
}

// The sums of one run of stocks over a band of sessions: weight, weighted
// thresholds and weighted squares.
struct Sums {
    double w = 0.0;
    double k = 0.0;
    double kk = 0.0;
};

}  // namespace

std::vector<CardDesign> cardDesigns() {
    std::vector<CardDesign> designs;

    // From rows that read in a few words to the largest grid a page holds.
    const std::int32_t sizes[][2] = {{cardPrintRows, static_cast<std::int32_t>(cardRowSlots)},
                                     {cardPrintRows, 5},
                                     {30, 6},
                                     {cardDesignRows, 6},
                                     {cardDesignRows, cardDesignSlots}};
    for (const auto& [rows, slots] : sizes) {
        for (const SessionCut cut : {SessionCut::whereRowsChange, SessionCut::evenly}) {
            for (const StateWeight weight : {StateWeight::byBound, StateWeight::even}) {
                designs.push_back({rows, slots, cut, weight});
            }
        }
    }
    return designs;
}

std::vector<std::vector<ThresholdBand>> designedCard(const ResultTables& results, std::int32_t T, std::int32_t D,
                                                     std::int32_t M, std::int32_t N, std::int32_t openAbove,
                                                     const CardDesign& design) {
    std::vector<std::vector<ThresholdBand>> card;
    if (T < 1 || D < 1) {
        return card;
    }
    for (const SessionGroup& sessions : sessionBands(results, T, D, design)) {
        const std::int32_t first = sessions.first;
        const std::int32_t last = sessions.last;
        // Stocks 1..top take the pieces; above, every session of the band
        // opens for any late patient (and above openAbove every session of
        // the horizon does).
        std::int32_t top = 0;
        for (std::int32_t d = std::clamp(openAbove, 0, D); top == 0 && d >= 1; --d) {
            for (std::int32_t session = first; session <= last; ++session) {
                if (results.optimalClose.at(T - session + 1, d) < N) {
                    top = d;
                }
            }
        }
        const std::int32_t pieces = std::max(1, design.slotsPerRow - (top < D ? 1 : 0));
        std::vector<ThresholdBand> row;
        const auto thresholdsOver = [&](std::int32_t from, std::int32_t to, ThresholdBand& band) {
            band.slotMin = std::numeric_limits<std::int32_t>::max();
            band.slotMax = std::numeric_limits<std::int32_t>::min();
            for (std::int32_t session = first; session <= last; ++session) {
                for (std::int32_t d = from; d <= to; ++d) {
                    const std::int32_t k = results.optimalClose.at(T - session + 1, d);
                    band.slotMin = std::min(band.slotMin, k);
                    band.slotMax = std::max(band.slotMax, k);
                }
            }
        };
        if (top >= 1) {
            // Runs of stocks whose thresholds are alike in every session of
            // the band, at most a few hundred (neighbouring runs taken
            // together beyond that), each with its sums.
            std::vector<std::int32_t> runEnd;
            for (std::int32_t d = 1; d <= top; ++d) {
                bool alike = d > 1;
                for (std::int32_t session = first; alike && session <= last; ++session) {
                    alike = results.optimalClose.at(T - session + 1, d) == results.optimalClose.at(T - session + 1, d - 1);
                }
                if (alike) {
                    runEnd.back() = d;
                } else {
                    runEnd.push_back(d);
                }
            }
            constexpr std::size_t mostRuns = 400;
            if (runEnd.size() > mostRuns) {
                std::vector<std::int32_t> fewer;
                for (std::size_t i = 1; i <= mostRuns; ++i) {
                    fewer.push_back(runEnd[i * runEnd.size() / mostRuns - 1]);
                }
                runEnd = fewer;
            }
            const std::size_t R = runEnd.size();
            std::vector<Sums> prefix(R + 1);
            std::int32_t from = 1;
            for (std::size_t r = 0; r < R; ++r) {
                Sums s = prefix[r];
                for (std::int32_t d = from; d <= runEnd[r]; ++d) {
                    for (std::int32_t session = first; session <= last; ++session) {
                        const std::int32_t t = T - session + 1;
                        const double k = results.optimalClose.at(t, d);
                        double w = 1.0;
                        if (design.weight == StateWeight::byBound) {
                            w = 1.0 / std::max(0.02 * results.expectedVaccinations.at(t, d), 1.0);
                        }
                        s.w += w;
                        s.k += w * k;
                        s.kk += w * k * k;
                    }
                }
                prefix[r + 1] = s;
                from = runEnd[r] + 1;
            }
            // The squared distance of a run of runs i..j-1 from its mean.
            const auto cost = [&prefix](std::size_t i, std::size_t j) {
                const double w = prefix[j].w - prefix[i].w;
                const double k = prefix[j].k - prefix[i].k;
                const double kk = prefix[j].kk - prefix[i].kk;
                return w > 0.0 ? kk - k * k / w : 0.0;
            };
            const std::size_t P = std::min(static_cast<std::size_t>(pieces), R);
            const double none = std::numeric_limits<double>::infinity();
            // best[p][j]: runs 0..j-1 in p pieces; cut[p][j]: where the last begins.
            std::vector<std::vector<double>> best(P + 1, std::vector<double>(R + 1, none));
            std::vector<std::vector<std::size_t>> cut(P + 1, std::vector<std::size_t>(R + 1, 0));
            best[0][0] = 0.0;
            for (std::size_t p = 1; p <= P; ++p) {
                for (std::size_t j = p; j <= R; ++j) {
                    for (std::size_t i = p - 1; i < j; ++i) {
                        const double c = best[p - 1][i] + cost(i, j);
                        if (c < best[p][j]) {
                            best[p][j] = c;
                            cut[p][j] = i;
                        }
                    }
                }
            }
            std::size_t usedPieces = 1;
            for (std::size_t p = 1; p <= P; ++p) {
                if (best[p][R] < best[usedPieces][R] - 1e-9) {
                    usedPieces = p;
                }
            }
            std::vector<std::pair<std::size_t, std::size_t>> spans;
            for (std::size_t p = usedPieces, j = R; p >= 1; --p) {
                spans.emplace_back(cut[p][j], j);
                j = cut[p][j];
            }
            std::reverse(spans.begin(), spans.end());
            for (const auto& [i, j] : spans) {
                ThresholdBand band{first, last, i == 0 ? 1 : runEnd[i - 1] + 1, runEnd[j - 1], 0, 0, 0};
                thresholdsOver(band.vialsFrom, band.vialsTo, band);
                const double w = prefix[j].w - prefix[i].w;
                const double mean = w > 0.0 ? (prefix[j].k - prefix[i].k) / w : band.slotMax;
                band.lastSlot = std::clamp(static_cast<std::int32_t>(std::lround(mean)), std::max(M, 0), N);
                if (!row.empty() && row.back().lastSlot == band.lastSlot) {
                    row.back().vialsTo = band.vialsTo;
                    row.back().slotMin = std::min(row.back().slotMin, band.slotMin);
                    row.back().slotMax = std::max(row.back().slotMax, band.slotMax);
                } else {
                    row.push_back(band);
                }
            }
        }
        if (top < D) {
            ThresholdBand band{first, last, top + 1, D, 0, 0, N};
            thresholdsOver(top + 1, D, band);
            if (!row.empty() && row.back().lastSlot == N) {
                row.back().vialsTo = D;
                row.back().slotMin = std::min(row.back().slotMin, band.slotMin);
                row.back().slotMax = std::max(row.back().slotMax, band.slotMax);
            } else {
                row.push_back(band);
            }
        }
        // A row that gives the same bands and slots as the one before joins it.
        appendCardRow(card, std::move(row), last);
    }
    return card;
}

}  // namespace vialpolicy
