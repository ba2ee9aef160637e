/*
 * Writes the close thresholds as an HTML section of numbers, and adds a second, condensed table
 * when the full one is too long or too wide for a printed page. The slots are read from the result
 * tables, the sessions are grouped, and the rows are laid out either as a grid or as runs of vial
 * counts. For print, both axes are cut into bands and the slot range of each is searched. Sessions
 * appear in calendar order while the tables run the other way, so a session is looked up at T -
 * session + 1.
 */
#include "results/ThresholdCard.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "io/NumberText.h"
#include "results/SvgChart.h"
#include "io/StreamText.h"

namespace vialpolicy {

namespace {

// One row per session up to cardSessions; past that, neighbouring sessions
// with equal rows share one.
std::vector<SessionGroup> sessionGroups(const ResultTables& results, std::int32_t T, std::int32_t D) {
    // Up to 30 sessions, equal neighbours still get a row each. Beyond that the number of rows
    // depends on how often the slots change and can stay above 30.
    if (T > cardSessions) {
        return alikeSessions(results, T, D);
    }
    std::vector<SessionGroup> groups;
    for (std::int32_t session = 1; session <= T; ++session) {
        groups.push_back({session, session});
    }
    return groups;
}

// Continues a tag that the caller has opened and leaves it open, which is why the text starts with
// a space and the caller writes the closing bracket. In the grid from and to are the same vial
// count; in the other layout they are the ends of a run.
void writeCellAttributes(std::ostringstream& html, const SessionGroup& group, std::int32_t from, std::int32_t to,
                         std::int32_t k, const ThresholdScale& scale) {
    html << " data-session-from=\"" << group.first << "\" data-session-to=\"" << group.last
         << "\" data-vials-from=\"" << from << "\" data-vials-to=\"" << to << "\" data-value=\"" << k
         << "\" style=\"background:" << scale.colour(k) << (scale.darkColour(k) ? ";color:#fff" : ";color:#000")
         << "\"";
}

void writeSessionHeader(std::ostringstream& html, const SessionGroup& group) {
    html << "<th scope=\"row\">" << rangeText(group.first, group.last) << "</th>";
}

// Compares the slot ranges alone, not the sessions or vial counts. b needs at least as many cells
// as a, which holds for rows cut by the same vial bands.
bool sameCells(const std::vector<ThresholdBand>& a, const std::vector<ThresholdBand>& b) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].slotMin != b[i].slotMin || a[i].slotMax != b[i].slotMax) {
            return false;
        }
    }
    return true;
}

// Neighbouring groups taken together into at most `limit` bands, the same
// number of groups in each (the last may have fewer): a band's edges are
// where the slots change, and a long stretch where they do not is one band.
std::vector<SessionGroup> fewerBands(const std::vector<SessionGroup>& groups, std::int32_t limit) {
    // The division rounds up so that the bands cannot exceed the limit: 50 groups with a limit of
    // 12 give 61 / 12 = 5 groups each and 10 bands, where 4 each would give 13. The limit must be
    // at least 1. Without groups the step is 0, but the loop then does not run.
    const std::size_t each = (groups.size() + static_cast<std::size_t>(limit) - 1) / static_cast<std::size_t>(limit);
    std::vector<SessionGroup> bands;
    for (std::size_t i = 0; i < groups.size(); i += each) {
        // The last band may be short, so its end is held to the final group. The groups follow one
        // another without gaps, so the two ends cover everything between them.
        bands.push_back({groups[i].first, groups[std::min(groups.size(), i + each) - 1].last});
    }
    return bands;
}

// The condensed card for print, in place of the full one there: a grid of
// bands, each cell the slot, or the smallest to the largest slot inside it.
void writeCondensedCard(std::ostringstream& html, const std::vector<std::vector<ThresholdBand>>& rows,
                        const ThresholdScale& scale) {
    // Needs at least one row with a cell in it, because the column heads are taken from the first
    // row. They fit the other rows too, since all are cut by the same vial bands.
    html << "<div class=\"card-print\"><p class=\"card-note\">Condensed to fit one printed page: each cell "
            "covers the sessions of its row and the vial counts of its column. Where the last slot differs inside "
            "a cell, it gives the smallest and the largest; the report on the screen has the slot of every "
            "session and stock.</p>\n<table class=\"card-grid card-condensed\" data-layout=\"condensed\">\n"
            "<thead><tr><th scope=\"col\" class=\"corner\">Session</th><th scope=\"colgroup\" colspan=\""
         << rows.front().size() << "\">Vials in stock at the start of the session</th></tr>\n<tr><th scope=\"col\">"
            "<span class=\"hidden-text\">Session</span></th>";
    for (const ThresholdBand& band : rows.front()) {
        html << "<th scope=\"col\">" << rangeText(band.vialsFrom, band.vialsTo) << "</th>";
    }
    html << "</tr></thead>\n<tbody>\n";
    for (const std::vector<ThresholdBand>& row : rows) {
        html << "<tr><th scope=\"row\">" << rangeText(row.front().sessionFrom, row.front().sessionTo) << "</th>";
        for (const ThresholdBand& band : row) {
            // A cell with several slots takes the colour of its smallest one, and its text colour
            // must be chosen by that same slot to stay readable.
            html << "<td class=\"card-band\" data-session-from=\"" << band.sessionFrom << "\" data-session-to=\""
                 << band.sessionTo << "\" data-vials-from=\"" << band.vialsFrom << "\" data-vials-to=\""
                 << band.vialsTo << "\" data-slot-min=\"" << band.slotMin << "\" data-slot-max=\"" << band.slotMax
                 << "\" style=\"background:" << scale.colour(band.slotMin)
                 << (scale.darkColour(band.slotMin) ? ";color:#fff" : ";color:#000") << "\">"
                 << rangeText(band.slotMin, band.slotMax) << "</td>";
        }
        html << "</tr>\n";
    }
    html << "</tbody>\n</table></div>\n";
}

}  // namespace

// Both axes are first grouped by equality and only then thinned to their limits, so the bands
// follow the places where slots change, not equal lengths. Merging comes last because it compares
// finished slot ranges.
std::vector<std::vector<ThresholdBand>> condensedCard(const ResultTables& results, std::int32_t T, std::int32_t D,
                                                      std::int32_t rows, std::int32_t columns) {
    // Vial counts whose columns are alike in every session, as sessions
    // whose rows are alike, go into the same band.
    std::vector<SessionGroup> alikeVials;
    for (std::int32_t d = 1; d <= D; ++d) {
        // The first vial count has no left neighbour and must start a group, so the back() below
        // has a group to extend. Comparing with d - 1 is enough, since equality carries along a
        // run.
        bool alike = d > 1;
        for (std::int32_t t = 1; alike && t <= T; ++t) {
            alike = results.optimalClose.at(t, d) == results.optimalClose.at(t, d - 1);
        }
        if (alike) {
            alikeVials.back().last = d;
        } else {
            alikeVials.push_back({d, d});
        }
    }
    // Alike sessions are joined here in a short horizon too: 20 sessions with one common row make
    // a single band, while the full card gives them 20 rows.
    const std::vector<SessionGroup> sessionBands = fewerBands(alikeSessions(results, T, D), rows);
    const std::vector<SessionGroup> vialBands = fewerBands(alikeVials, columns);
    std::vector<std::vector<ThresholdBand>> card;
    for (const auto& [first, last] : sessionBands) {
        std::vector<ThresholdBand> row;
        for (const auto& [from, to] : vialBands) {
            // Both ends start from the band's first cell, a real slot, so the search needs no
            // artificial starting values.
            ThresholdBand band{first, last, from, to, results.optimalClose.at(T - first + 1, from),
                               results.optimalClose.at(T - first + 1, from)};
            for (std::int32_t session = first; session <= last; ++session) {
                for (std::int32_t d = from; d <= to; ++d) {
                    const std::int32_t k = results.optimalClose.at(T - session + 1, d);
                    band.slotMin = std::min(band.slotMin, k);
                    band.slotMax = std::max(band.slotMax, k);
                }
            }
            row.push_back(band);
        }
        // Bands with different sessions inside can still have the same range in every column. The
        // earlier row then takes over the later one's sessions, and all its cells must be extended
        // because each carries its own session range.
        if (!card.empty() && sameCells(card.back(), row)) {
            for (ThresholdBand& band : card.back()) {
                band.sessionTo = last;
            }
        } else {
            card.push_back(std::move(row));
        }
    }
    return card;
}

std::string renderThresholdCard(const ModelParameters& params, const ResultTables& results,
                                const ThresholdScale& scale) {
    const std::int32_t T = params.Nses;
    const std::int32_t D = params.IInv;
    const std::int32_t N = params.Timeslot;
    const std::int32_t M = params.hhat;
    std::ostringstream html;
    // T and D are tested first, so an empty table is not grouped. Up to 30 sessions make at most
    // 30 rows, below the limit of 36, so there only a stock above 40 vials leads to the condensed
    // card. In a longer horizon the rows count after grouping: 200 sessions in 10 groups still
    // print in full if the stock fits.
    const bool condensed = T >= 1 && D >= 1 && (D > cardVials || sessionGroups(results, T, D).size() >
                                                                       static_cast<std::size_t>(cardPrintRows));
    html << "<section class=\"card" << (condensed ? " condensed" : "") << "\" id=\"threshold-card\">\n<h2>The card for the wall: last slot to open a new "
            "vial</h2>\n";
    // Returns before any slot is looked up, and closes the section itself. When sessions and vials
    // are both lacking, the message speaks of the sessions.
    if (T < 1 || D < 1) {
        html << "<p class=\"card-empty\">" << (T < 1 ? "No session in the horizon" : "No vials in stock")
             << ": no vial to open.</p>\n</section>\n";
        return completeText(html);
    }
    html << "<p class=\"card-lead\">A patient arrives ";
    // With M = 0 the sentence runs straight on from "arrives" to "and finds".
    if (M >= 1) {
        html << "after the opening slots ";
    }
    html << "and finds no opened dose left. Find the session's row and the column of the vials in stock when the "
            "session started: open a new vial when the patient's slot is at most the number written there, and "
            "close for the rest of the session after it. The number is the last slot at which opening a vial is at "
            "least as good as closing (a tie counts; the optimal policy closes on a tie); from the next slot on "
            "closing is strictly better. Slots run 1 to "
         << N << ".</p>\n";

    // The rows of either layout and the note in the last line come from this one grouping, so they
    // agree.
    const std::vector<SessionGroup> groups = sessionGroups(results, T, D);
    const bool grid = D <= cardVials;
    if (grid) {
        // A wide stock gets a smaller print font, so that forty columns fit an A4 page.
        html << "<div class=\"card-frame\" tabindex=\"0\" role=\"region\" aria-label=\"Wall card, scrolls sideways\">"
                "<table class=\"card-grid" << (D > 24 ? " dense" : "")
             << "\" data-layout=\"grid\">\n<thead><tr><th scope=\"col\" class=\"corner\">Session</th>"
             << "<th scope=\"colgroup\" colspan=\"" << D
             << "\">Vials in stock at the start of the session</th></tr>\n"
                "<tr><th scope=\"col\"><span class=\"hidden-text\">Session</span></th>";
        for (std::int32_t d = 1; d <= D; ++d) {
            html << "<th scope=\"col\">" << d << "</th>";
        }
        html << "</tr></thead>\n<tbody>\n";
        for (const SessionGroup& group : groups) {
            // All sessions of a group have the same row, so its first one stands for them. With T
            // = 30, session 1 reads index 30 and session 30 reads index 1.
            const std::int32_t t = T - group.first + 1;
            html << "<tr>";
            writeSessionHeader(html, group);
            for (std::int32_t d = 1; d <= D; ++d) {
                const std::int32_t k = results.optimalClose.at(t, d);
                html << "<td class=\"card-cell\"";
                writeCellAttributes(html, group, d, d, k, scale);
                html << ">" << k << "</td>";
            }
            html << "</tr>\n";
        }
    } else {
        // Too many vial counts for a column each: every row lists the runs of
        // vial counts that share a slot.
        html << "<div class=\"card-frame\" tabindex=\"0\" role=\"region\" aria-label=\"Wall card, scrolls sideways\">"
                "<table class=\"card-runs\" data-layout=\"runs\">\n<thead><tr><th "
                "scope=\"col\">Session</th><th scope=\"col\">Vials in stock at the start of the session: last slot "
                "to open</th></tr></thead>\n<tbody>\n";
        for (const SessionGroup& group : groups) {
            const std::int32_t t = T - group.first + 1;
            html << "<tr>";
            writeSessionHeader(html, group);
            html << "<td>";
            // The runs cover 1 to D without gaps: slots 5, 5, 5, 7 for one to four vials become a
            // run from 1 to 3 with slot 5 and a run of 4 alone with slot 7.
            for (const auto& [from, to, k] : thresholdRuns(results, t, D)) {
                html << "<span class=\"card-cell\"";
                writeCellAttributes(html, group, from, to, k, scale);
                html << ">" << rangeText(from, to) << ": <b>" << k << "</b></span> ";
            }
            html << "</td></tr>\n";
        }
    }
    html << "</tbody>\n</table></div>\n";
    // Depends on the same flag as the section's extra class, so the class and the second table
    // appear together. The full card stays in the document beside it.
    if (condensed) {
        writeCondensedCard(html, condensedCard(results, T, D, cardPrintRows, cardPrintColumns), scale);
    }
    // The dash is written as its three UTF-8 bytes. The literal ends right after them because a
    // hexadecimal escape would swallow a hex digit that followed.
    html << "<p class=\"card-end\">" << groupedInteger(T)
         << (T == 1 ? " session" : " sessions") << ", 1\xe2\x80\x93" << groupedInteger(D)
         << " vials in stock, " << groupedInteger(N) << " slots per session";
    if (M >= 1) {
        html << ", opening slots " << rangeText(1, M);
    }
    // Fewer groups than sessions means that some row covers several, which cannot happen up to 30
    // sessions.
    if (groups.size() < static_cast<std::size_t>(T)) {
        html << "; sessions with the same row share one";
    }
    html << ".</p>\n</section>\n";
    return completeText(html);
}

}  // namespace vialpolicy
