/*
 * Turns the table of optimal last opening slots into the HTML wall card: the full card of sessions
 * and stocks and, where that is too big, a condensed one for print. renderThresholdCard writes the
 * section from top to bottom into one stream, so the order of the writer calls is the order of the
 * markup. printedCardCandidates builds the condensed cards, and the one to print is handed in
 * through CardFigures. The result table is indexed by sessions left, t = T - session + 1, while
 * cards count sessions from the first. A row's bands run upwards in vials but are written from the
 * most vials down.
 */
#include "results/ThresholdCard.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <sstream>
#include <vector>

#include "io/NumberText.h"
#include "results/CardDesign.h"
#include "results/SvgChart.h"
#include "io/StreamText.h"

namespace vialpolicy {

namespace {

// One row per session up to cardSessions; past that, neighbouring sessions
// with equal rows share one.
std::vector<SessionGroup> sessionGroups(const ResultTables& results, std::int32_t T, std::int32_t D) {
    // A short horizon keeps one row per session even where neighbours are equal.
    // cardPrintsCondensed counts these same groups, so a change here also moves the point at which
    // a condensed card is made.
    if (T > cardSessions) {
        return alikeSessions(results, T, D);
    }
    std::vector<SessionGroup> groups;
    for (std::int32_t session = 1; session <= T; ++session) {
        groups.push_back({session, session});
    }
    return groups;
}

// The heat map's colour of slot k behind the text, and the text in white or
// black, whichever stands out more from it.
void writeColours(std::ostringstream& html, std::int32_t k, const ThresholdScale& scale) {
    // Adds an attribute to a tag that is still open: it begins with a space and leaves the closing
    // bracket to the caller. The colour depends on the slot alone, so with one scale the full and
    // the condensed card show a slot alike.
    html << " style=\"background:" << scale.colour(k) << (scale.darkColour(k) ? ";color:#fff" : ";color:#000") << "\"";
}

// The attributes give the whole rectangle of sessions and vials the element stands for. In the
// grid from and to are the same vial count; in the runs layout they span a run. The caller opens
// the tag and must close it afterwards.
void writeCellAttributes(std::ostringstream& html, const SessionGroup& group, std::int32_t from, std::int32_t to,
                         std::int32_t k, const ThresholdScale& scale) {
    html << " data-session-from=\"" << group.first << "\" data-session-to=\"" << group.last
         << "\" data-vials-from=\"" << from << "\" data-vials-to=\"" << to << "\" data-value=\"" << k << "\"";
    writeColours(html, k, scale);
}

void writeSessionHeader(std::ostringstream& html, const SessionGroup& group) {
    html << "<th scope=\"row\">" << rangeText(group.first, group.last) << "</th>";
}

// The same bands of vials, each giving the same slot.
bool sameBands(const std::vector<ThresholdBand>& a, const std::vector<ThresholdBand>& b) {
    // Only upper edges and slots are compared. In the rows condensedCard builds, each band starts
    // right after the one before it, so equal upper edges mean equal lower ones. Sessions and
    // optimal ranges may differ; appendCardRow merges those.
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].vialsTo != b[i].vialsTo || a[i].lastSlot != b[i].lastSlot) {
            return false;
        }
    }
    return true;
}

// Neighbouring groups taken together into at most `limit` bands, the same
// number of groups in each (the last may have fewer): a band's edges are
// where the slots change, and a long stretch where they do not is one band.
std::vector<SessionGroup> fewerBands(const std::vector<SessionGroup>& groups, std::int32_t limit) {
    // The division rounds up, which keeps the number of bands within the limit: 10 groups with a
    // limit of 4 give 13 / 4 = 3 each, so bands of 3, 3, 3 and 1 groups. 9 groups also give 3 each
    // and need only three bands. The limit must be above zero.
    const std::size_t each = (groups.size() + static_cast<std::size_t>(limit) - 1) / static_cast<std::size_t>(limit);
    std::vector<SessionGroup> bands;
    for (std::size_t i = 0; i < groups.size(); i += each) {
        // The min keeps the last band inside the list: with 10 groups taken 3 at a time, the band
        // that starts at index 9 ends at min(10, 12) - 1 = 9.
        bands.push_back({groups[i].first, groups[std::min(groups.size(), i + each) - 1].last});
    }
    return bands;
}

// The words of a row, in the card's own terms: slot numbers in marks that
// carry them (data-value), so that the page can write them as clock times.
void writeSlot(std::ostringstream& html, std::int32_t c) {
    html << "<span class=\"card-slot\" data-value=\"" << c << "\">slot " << c << "</span>";
}

std::string vialsText(std::int32_t count) {
    return groupedInteger(count) + (count == 1 ? " vial" : " vials");
}

// A row in words, from its most vials left down: "with more than X vials
// left, open a new vial for any late patient; with X or fewer, stop opening
// after slot c", a clause for each slot the row gives. Each clause is a mark
// with the vial count it holds up to and its slot.
void writeRowWords(std::ostringstream& html, const CardRowWords& words, std::int32_t D, std::int32_t N) {
    html << "<li data-session-from=\"" << words.sessionFrom << "\" data-session-to=\"" << words.sessionTo << "\">"
         << (words.sessionFrom == words.sessionTo ? "Session " : "Sessions ")
         << rangeText(words.sessionFrom, words.sessionTo) << ": ";
    // Slot N is the last of the session, so "stop after slot N" turns no late patient away and is
    // put as opening for any of them.
    const auto action = [&html, N](std::int32_t c) {
        if (c == N) {
            html << "open a new vial for any late patient";
        } else {
            html << "stop opening after ";
            writeSlot(html, c);
        }
    };
    // The first clause holds for the most vials, hence D as its upper end; later clauses carry
    // their own. The list has a first entry whenever the row has a band, because cardRowWords
    // takes the topmost band without a condition.
    html << "<span class=\"card-clause\" data-vials-to=\"" << D << "\" data-value=\"" << words.slots.front().lastSlot
         << "\">";
    // The lower limit of the first clause is the upper edge of the second. With N = 10 and bands 1
    // to 5 at slot 3, 6 to 12 at slot 7 and 13 to 20 at slot 10, the row reads: with more than 12
    // vials left, open for any late patient; with 12 or fewer, stop after slot 7; with 5 or fewer,
    // stop after slot 3.
    if (words.slots.size() >= 2 && words.slots.front().lastSlot == N) {
        html << "with more than " << vialsText(words.slots[1].vialsTo) << " left, ";
    }
    action(words.slots.front().lastSlot);
    html << "</span>";
    for (std::size_t i = 1; i < words.slots.size(); ++i) {
        // If the first slot is N and the loop runs at all, there are two slots or more, so the
        // first clause has named the unit. Otherwise the second clause names it and those after it
        // leave it out.
        const bool namedBefore = words.slots.front().lastSlot == N;  // "vials left" said in the first clause
        html << "; <span class=\"card-clause\" data-vials-to=\"" << words.slots[i].vialsTo << "\" data-value=\""
             << words.slots[i].lastSlot << "\">with " << groupedInteger(words.slots[i].vialsTo)
             << (namedBefore || i >= 2 ? " or fewer, " : " or fewer vials left, ");
        action(words.slots[i].lastSlot);
        html << "</span>";
    }
    html << ".</li>\n";
}

// A figure on the card, its exact value kept.
void writeCardFigure(std::ostringstream& html, const char* policy, const char* metric, double value) {
    html << "<span data-policy=\"" << policy << "\" data-metric=\"" << metric << "\" data-value=\""
         << roundTripText(value) << "\">" << escapeMarkup(groupedFixed(value, 2)) << "</span>";
}

// The choice's name in the page's data attributes.
const char* choiceName(CardSlotChoice choice) {
    switch (choice) {
        case CardSlotChoice::plainElseRule: return "plain-else-rule";
        case CardSlotChoice::openElseRule: return "open-else-rule";
        case CardSlotChoice::stopElseRule: return "stop-else-rule";
        case CardSlotChoice::rule: return "rule";
        case CardSlotChoice::median: return "median";
        case CardSlotChoice::designed: return "designed";
    }
    // Reached only for a value that none of the cases names; the attribute is then empty.
    return "";
}

// The kind of card, in a few words.
const char* choiceWords(CardSlotChoice choice) {
    // These phrases are set between commas in the middle of a sentence by writeCondensedCard, so
    // they have no capital and no full stop.
    switch (choice) {
        case CardSlotChoice::plainElseRule: return "the optimal slot where it is the same throughout a cell, else the rule";
        case CardSlotChoice::openElseRule: return "the last slot where the optimal policy always opens, else the rule";
        case CardSlotChoice::stopElseRule: return "the optimal slot where it is the same throughout a cell and earlier, else the rule";
        case CardSlotChoice::rule: return "the rule in every cell";
        case CardSlotChoice::median: return "the middle optimal slot of each cell";
        case CardSlotChoice::designed: return "bands of each row's own";
    }
    return "";
}

// How the card's cells were chosen, in words.
void writeChoice(std::ostringstream& html, const PrintedCard& card, std::int32_t N) {
    // Used by the choices that fall back on the rule. printedCardCandidates makes those only when
    // a rule is given; the median card, which may have none, does not call this.
    const auto rule = [&html, &card] {
        html << "the clinic's rule, ";
        writeSlot(html, card.rule.value_or(0));
    };
    // The wording has to agree with how condensedCard picks a cell's slot for the same choice.
    // Change one and the printed explanation no longer describes the card unless the other is
    // changed too.
    switch (card.choice) {
        case CardSlotChoice::plainElseRule:
            html << "the optimal policy's slot where it is the same for every session and stock of the cell, and ";
            rule();
            html << ", where they differ";
            break;
        case CardSlotChoice::openElseRule:
            html << "slot " << N << " where the optimal policy opens a new vial for any late patient in every "
                    "session and stock of the cell, and ";
            rule();
            html << ", elsewhere";
            break;
        case CardSlotChoice::stopElseRule:
            html << "the optimal policy's slot where it is the same for every session and stock of the cell and "
                    "comes before ";
            rule();
            html << ", and the rule elsewhere";
            break;
        case CardSlotChoice::median:
            html << "the middle one of the optimal policy's slots over the cell's sessions and stocks (of two, the "
                    "earlier)";
            break;
        case CardSlotChoice::rule:
            rule();
            html << ", in every cell";
            break;
        case CardSlotChoice::designed:
            html << "for each row its own bands of vials left, cut where the optimal policy's slots change over the "
                    "row's sessions, each band the mean of the optimal policy's slots over it";
            break;
    }
}

// The condensed card for print, in place of the full one there: a grid of
// bands, each cell the one slot it gives, and each row in words.
void writeCondensedCard(std::ostringstream& html, const PrintedCard& card, std::int32_t D, std::int32_t N,
                        const ThresholdScale& scale) {
    const std::vector<std::vector<ThresholdBand>>& rows = card.rows;
    html << "<div class=\"card-print\" id=\"printed-card\" data-choice=\"" << choiceName(card.choice)
         << "\">\n<h3 class=\"screen-only\">The card as printed</h3>\n"
            "<p class=\"card-note\">Condensed to fit one printed page: each cell covers the sessions of its row and "
            "the vials left of its band, and gives one last slot for all of them: ";
    writeChoice(html, card, N);
    html << ". A cell that gives the session's last slot, ";
    writeSlot(html, N);
    html << ", opens a new vial for any late patient.";
    // A card without a loss has not been compared with others, so it makes no claim to be the
    // closest. That is the case for the median card renderThresholdCard builds for itself.
    if (card.loss) {
        html << " Of the cards tried (the rule in every cell, the optimal policy's slot where it is the same throughout "
                "a cell and the rule elsewhere, or bands of each row's own), this one, "
             << choiceWords(card.choice)
             << ", keeps closest to the optimal policy at every session and stock it lists, without losing more from "
                "the planned start than the best of the simple ones.";
    }
    // Rows of a few slots print in words beside the grid; a larger grid is
    // the card on paper alone, its rows in words on the screen.
    bool fewWords = rows.size() <= static_cast<std::size_t>(cardPrintRows);
    // What counts is the number of clauses after bands with equal slots are joined, not the number
    // of bands: a row of five bands at slots 3, 3, 7, 7, 10 has three clauses. One row with too
    // many keeps the whole list off the paper.
    for (const std::vector<ThresholdBand>& row : rows) {
        fewWords = fewWords && cardRowWords(row).slots.size() <= cardRowSlots;
    }
    html << " The card on the screen has the optimal slot of every session and stock.</p>\n<ul class=\"card-words"
         << (fewWords ? "" : " screen-only") << "\">\n";
    for (const std::vector<ThresholdBand>& row : rows) {
        writeRowWords(html, cardRowWords(row), D, N);
    }
    html << "</ul>\n";
    // Rows may have different numbers of bands, so the longest one sets how many pairs of columns
    // the header gets. The same pass finds out whether any cell is marked, since the note about
    // marks comes before the table.
    std::size_t most = 0;
    bool marked = false;
    for (const std::vector<ThresholdBand>& row : rows) {
        most = std::max(most, row.size());
        for (const ThresholdBand& band : row) {
            marked = marked || band.beyondBound;
        }
    }
    if (marked) {
        html << "<p class=\"card-beyond\">A cell marked \xe2\x80\xa0 holds a session and stock from which following "
                "this card gives more than 2% (or 1 vaccination) fewer vaccinations over the rest of the horizon than "
                "the best possible: there, use the full card.</p>\n";
    }
    // Each row its own bands of vials left: the band, then its slot.
    html << "<div class=\"table-frame\" tabindex=\"0\" role=\"region\" aria-label=\"Wall card as printed, scrolls "
            "sideways\"><table class=\"card-grid card-condensed\" data-layout=\"condensed\">\n"
            "<thead><tr><th scope=\"col\" class=\"corner\">Session</th>";
    for (std::size_t i = 0; i < most; ++i) {
        html << "<th scope=\"col\">Vials left</th><th scope=\"col\">Last slot</th>";
    }
    html << "</tr></thead>\n<tbody>\n";
    for (const std::vector<ThresholdBand>& row : rows) {
        // The bands of a row share one session range, so the first band speaks for all. A row must
        // have at least one band.
        html << "<tr><th scope=\"row\">" << rangeText(row.front().sessionFrom, row.front().sessionTo) << "</th>";
        // Written backwards, so that the grid starts with the most vials, in the same order as the
        // rows in words.
        for (auto band = row.rbegin(); band != row.rend(); ++band) {
            html << "<td class=\"card-range\">" << rangeText(band->vialsFrom, band->vialsTo) << "</td>";
            html << "<td class=\"card-band\" data-session-from=\"" << band->sessionFrom << "\" data-session-to=\""
                 << band->sessionTo << "\" data-vials-from=\"" << band->vialsFrom << "\" data-vials-to=\""
                 << band->vialsTo << "\" data-value=\"" << band->lastSlot << "\" data-optimal-min=\"" << band->slotMin
                 << "\" data-optimal-max=\"" << band->slotMax << "\"";
            // Only the attribute marks the cell; its text stays the bare slot number.
            if (band->beyondBound) {
                html << " data-beyond-bound=\"yes\"";
            }
            writeColours(html, band->lastSlot, scale);
            html << ">" << band->lastSlot << "</td>";
        }
        // Fills a short row up to the header's width. Each band takes two columns, so a row of 2
        // bands under a header for 4 gets one empty cell of 2 * (4 - 2) = 4 columns.
        if (row.size() < most) {
            html << "<td colspan=\"" << 2 * (most - row.size()) << "\"></td>";
        }
        html << "</tr>\n";
    }
    html << "</tbody>\n</table></div>\n</div>\n";
}

// The figures of the card: the optimal policy's, the card's as printed
// (condensed), and the clinic's rule, each its expected vaccinations and
// doses wasted with the full stock.
void writeCardFigures(std::ostringstream& html, const CardFigures& figures, bool condensed, std::int32_t startStock,
                      std::int32_t N) {
    html << "<p class=\"card-figures\">";
    // All three conditions are needed to speak of the card as printed. A condensed card whose
    // summary is not there falls back on the sentence about the optimal policy alone.
    if (condensed && figures.printed != nullptr && figures.printed->summary) {
        html << "Followed as printed, this card vaccinates ";
        writeCardFigure(html, "printed-card", "vaccinations", figures.printed->summary->vaccinations);
        html << " patients and wastes ";
        writeCardFigure(html, "printed-card", "doses_wasted", figures.printed->summary->dosesWasted);
        html << " doses in expectation, against ";
        writeCardFigure(html, "optimal", "vaccinations", figures.optimal.vaccinations);
        html << " and ";
        writeCardFigure(html, "optimal", "doses_wasted", figures.optimal.dosesWasted);
        html << " under the optimal policy";
    } else {
        html << "The optimal policy, whose slots the card gives, vaccinates ";
        writeCardFigure(html, "optimal", "vaccinations", figures.optimal.vaccinations);
        html << " patients and wastes ";
        writeCardFigure(html, "optimal", "doses_wasted", figures.optimal.dosesWasted);
        html << " doses in expectation";
    }
    // Continues the sentence either branch above has begun, which is why both end without a full
    // stop; the closing bracket text ends it.
    if (figures.bestLastSlot) {
        if (figures.bestLastSlot->lastSlot >= N) {
            html << "; the best single rule for every session, to open a new vial for every late patient, ";
        } else {
            html << "; the best single rule for every session, to stop opening new vials after ";
            writeSlot(html, figures.bestLastSlot->lastSlot);
            html << ", ";
        }
        writeCardFigure(html, "last-slot", "vaccinations", figures.bestLastSlot->summary.vaccinations);
        html << " and ";
        writeCardFigure(html, "last-slot", "doses_wasted", figures.bestLastSlot->summary.dosesWasted);
    }
    html << " (with the full stock at the start, over the whole horizon).</p>\n";
    // A loss belongs to the condensed card, so it is dropped when the full card is the one
    // printed, even if the figures hold a printed card.
    const PrintedCard* printed = condensed ? figures.printed : nullptr;
    if (printed != nullptr && printed->loss) {
        const CardLoss& loss = *printed->loss;
        const auto figure = [&html](const char* field, double value) {
            html << "<span data-field=\"" << field << "\" data-value=\"" << roundTripText(value) << "\">"
                 << escapeMarkup(groupedFixed(value, 2)) << "</span>";
        };
        html << "<p class=\"card-loss\" data-states=\"" << loss.states << "\" data-beyond=\"" << loss.beyond
             << "\" data-marked-states=\"" << loss.markedStates << "\">Made for a clinic that starts its first session with "
             << vialsText(startStock) << "; from any session and stock on this card, following it gives at most ";
        // A loss below zero is shown as 0, so the text cannot speak of a negative number of fewer
        // vaccinations. The loss from the planned start is treated alike.
        figure("card_worst_loss", std::max(loss.worstLoss, 0.0));
        html << " fewer vaccinations over the rest of the horizon than the best possible";
        // With no loss above zero there is no worst session and stock to name, so the bracket is
        // left out.
        if (loss.worstLoss > 0.0) {
            html << " (the most in session <span data-field=\"card_worst_session\" data-value=\"" << loss.worstSession
                 << "\">" << groupedInteger(loss.worstSession) << "</span> with <span data-field=\"card_worst_stock\" "
                 << "data-value=\"" << loss.worstStock << "\">" << vialsText(loss.worstStock) << "</span> left: ";
            // The card's own expectation from the worst state is the best possible less the loss:
            // with 200 at best and a loss of 3 the text gives 197.00 against 200.00.
            figure("card_worst_card", loss.worstOptimal - loss.worstLoss);
            html << " against ";
            figure("card_worst_optimal", loss.worstOptimal);
            html << ")";
        }
        html << "; from the planned start, ";
        figure("card_start_loss", std::max(loss.startLoss, 0.0));
        html << " fewer. At " << groupedInteger(loss.beyond) << " of the " << groupedInteger(loss.states)
             << " sessions and stocks it lists it loses more than 2% of the best possible (or 1 vaccination).</p>\n";
    }
}

// The card's headline: one rule only where every cell, of the full card and
// of the card printed, gives it; otherwise what the cells say. Above
// openAbove vials every cell opens for any late patient.
void writeHeadline(std::ostringstream& html, std::int32_t openAbove, std::int32_t D, std::int32_t N,
                   std::optional<std::int32_t> single) {
    // The limit for opening is written on every headline, the slot only where one slot holds
    // throughout, so a missing data-slot means that the cells differ or that no single slot was
    // given.
    html << "<p class=\"card-rule\" data-field=\"card_rule\" data-open-above=\"" << openAbove << "\"";
    if (single) {
        html << " data-slot=\"" << *single << "\"";
    }
    // The slot is put in the same mark that writeSlot writes. It has to be returned as a string
    // here, because cardHeadlineText builds its sentence before anything goes to the stream.
    html << ">" << cardHeadlineText(openAbove, D, N, single, [](std::int32_t c) {
        return "<span class=\"card-slot\" data-value=\"" + std::to_string(c) + "\">slot " + std::to_string(c) +
               "</span>";
    }) << "</p>\n";
}

}  // namespace

// Adds a row or, if it repeats the last one, stretches that one to the session `last`: equal rows
// for sessions 1 to 3 and 4 to 6 become one for 1 to 6. Rows must come in session order, as only
// the last row is compared; equal rows further apart stay separate.
void appendCardRow(std::vector<std::vector<ThresholdBand>>& card, std::vector<ThresholdBand> row, std::int32_t last) {
    // The test for an empty card has to come first, since an empty card has no last row to compare
    // with.
    if (card.empty() || !sameBands(card.back(), row)) {
        card.push_back(std::move(row));
        return;
    }
    for (std::size_t j = 0; j < row.size(); ++j) {
        ThresholdBand& band = card.back()[j];
        band.sessionTo = last;
        // The slots given are equal, but the optimal slots behind them need not be. Widening the
        // range keeps it true for all sessions the band now covers: 3 to 5 and 4 to 8 become 3 to
        // 8.
        band.slotMin = std::min(band.slotMin, row[j].slotMin);
        band.slotMax = std::max(band.slotMax, row[j].slotMax);
    }
}

// Cuts the sessions and the vials into bands, gives each cell one slot by the choice, then joins
// equal rows and equal columns. T and D must be at least 1, and so must rows and columns: the last
// step reads the card's first row, and fewerBands divides by the limits. The result may have fewer
// rows and columns than asked for.
std::vector<std::vector<ThresholdBand>> condensedCard(const ResultTables& results, std::int32_t T, std::int32_t D,
                                                      std::int32_t N, CardSlotChoice choice, std::int32_t c,
                                                      std::int32_t rows, std::int32_t columns) {
    // Vial counts whose columns are alike in every session, as sessions
    // whose rows are alike, go into the same band.
    std::vector<SessionGroup> alikeVials;
    for (std::int32_t d = 1; d <= D; ++d) {
        // The first vial count has no neighbour below it and always opens a group, so there is a
        // last group to extend from the second on. If columns 2 and 3 are equal in every session
        // and 4 differs, the groups are 1, 2 to 3 and 4, provided 1 and 2 differ.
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
    const std::vector<SessionGroup> sessionBands = fewerBands(alikeSessions(results, T, D), rows);
    const std::vector<SessionGroup> vialBands = fewerBands(alikeVials, columns);
    // For the median: how many of a cell's sessions and stocks have each slot 0..N.
    const std::size_t slots = choice == CardSlotChoice::median ? static_cast<std::size_t>(std::max(N, 0)) + 1 : 0;
    std::vector<std::int64_t> counts(slots);
    std::vector<std::vector<ThresholdBand>> card;
    for (const auto& [first, last] : sessionBands) {
        std::vector<ThresholdBand> row;
        for (const auto& [from, to] : vialBands) {
            // Session 1 of 30 has 30 sessions left and session 30 has one, hence T - first + 1.
            // The corner's slot starts both ends of the range, so the loop over the cell only has
            // to widen it.
            const std::int32_t corner = results.optimalClose.at(T - first + 1, from);
            ThresholdBand band{first, last, from, to, corner, corner, corner};
            std::fill(counts.begin(), counts.end(), 0);
            for (std::int32_t session = first; session <= last; ++session) {
                for (std::int32_t d = from; d <= to; ++d) {
                    const std::int32_t k = results.optimalClose.at(T - session + 1, d);
                    band.slotMin = std::min(band.slotMin, k);
                    band.slotMax = std::max(band.slotMax, k);
                    if (!counts.empty()) {
                        // The clamp keeps the index within the N + 1 counters. Each state is
                        // counted exactly once, so the counters add up to the number of states in
                        // the cell, which the search for the median relies on to end.
                        ++counts[static_cast<std::size_t>(std::clamp(k, 0, N))];
                    }
                }
            }
            // With N = 10 and the rule c = 6, a cell that is 4 throughout gives 4, 6 and 4 under
            // the first three choices; one that is 8 throughout gives 8, 6 and 6; one that is 10
            // throughout gives 10, 10 and 6. A cell with slots from 4 to 8 gives 6 under all
            // three.
            const bool plain = band.slotMin == band.slotMax;
            switch (choice) {
                case CardSlotChoice::plainElseRule: band.lastSlot = plain ? band.slotMin : c; break;
                case CardSlotChoice::openElseRule: band.lastSlot = band.slotMin == N ? N : c; break;
                case CardSlotChoice::stopElseRule: band.lastSlot = plain && band.slotMin < c ? band.slotMin : c; break;
                case CardSlotChoice::rule:
                case CardSlotChoice::designed:  // drawn by designedCard, not here
                    band.lastSlot = c;
                    break;
                case CardSlotChoice::median: {
                    // The lower median: the (count+1)/2-th slot in ascending order.
                    const std::int64_t cells = static_cast<std::int64_t>(last - first + 1) * (to - from + 1);
                    std::int64_t seen = 0;
                    std::size_t k = 0;
                    // For slots 2, 3, 3, 5 the target is (4 + 1) / 2 = 2: one state at slot 2 is
                    // too few, and with the two at slot 3 it is reached, so the cell gives 3. For
                    // 2, 2, 5, 5 the target is reached at 2, the earlier of the middle two.
                    while (seen + counts[k] < (cells + 1) / 2) {
                        seen += counts[k];
                        ++k;
                    }
                    band.lastSlot = static_cast<std::int32_t>(k);
                    break;
                }
            }
            row.push_back(band);
        }
        appendCardRow(card, std::move(row), last);
    }
    // Neighbouring columns that give the same slot in every row, one.
    for (std::size_t j = 1; j < card.front().size();) {
        bool same = true;
        for (const std::vector<ThresholdBand>& row : card) {
            same = same && row[j].lastSlot == row[j - 1].lastSlot;
        }
        if (!same) {
            ++j;
            continue;
        }
        // The left column takes over the right one's upper edge and range, and j stays where it
        // is: after the erase it points to the next column, which is then compared with the
        // widened one. Three equal columns thus end up as one.
        for (std::vector<ThresholdBand>& row : card) {
            row[j - 1].vialsTo = row[j].vialsTo;
            row[j - 1].slotMin = std::min(row[j - 1].slotMin, row[j].slotMin);
            row[j - 1].slotMax = std::max(row[j - 1].slotMax, row[j].slotMax);
            row.erase(row.begin() + static_cast<std::ptrdiff_t>(j));
        }
    }
    return card;
}

bool cardPrintsCondensed(const ModelParameters& params, const ResultTables& results) {
    const std::int32_t T = params.Nses;
    const std::int32_t D = cardLargestStock(params);
    // The sizes are tested first, so the result table is not read for an empty horizon or stock.
    // Either too many vial counts or too many rows is enough; the rows are counted only when the
    // vials fit.
    return T >= 1 && D >= 1 &&
           (D > cardVials || sessionGroups(results, T, D).size() > static_cast<std::size_t>(cardWholeRows));
}

std::vector<PrintedCard> printedCardCandidates(const ModelParameters& params, const ResultTables& results,
                                               std::optional<std::int32_t> rule) {
    std::vector<PrintedCard> candidates;
    // No candidates means that the full card is the one printed.
    if (!cardPrintsCondensed(params, results)) {
        return candidates;
    }
    const auto card = [&](CardSlotChoice choice) {
        // Without a rule the slot handed on is the session's last, but only the median is made
        // then, and it does not use it. The summary and the loss start empty.
        return PrintedCard{choice, rule,
                           condensedCard(results, params.Nses, cardLargestStock(params), params.Timeslot, choice,
                                         rule.value_or(params.Timeslot), cardPrintRows, cardPrintColumns),
                           std::nullopt, std::nullopt};
    };
    // With no rule to fall back on, the median is the one choice left. renderThresholdCard takes
    // the first candidate of this case and so relies on the list not being empty.
    if (!rule) {
        candidates.push_back(card(CardSlotChoice::median));
        return candidates;
    }
    for (const CardSlotChoice choice : cardSlotChoices) {
        PrintedCard candidate = card(choice);
        // A simple card is dropped as a whole if even one row needs more clauses than
        // cardRowSlots. The designed cards added further down are not put to this test here.
        const bool readable = std::all_of(candidate.rows.begin(), candidate.rows.end(), [](const auto& row) {
            return cardRowWords(row).slots.size() <= cardRowSlots;
        });
        if (readable) {
            candidates.push_back(std::move(candidate));
        }
    }
    const std::int32_t T = params.Nses;
    const std::int32_t D = cardLargestStock(params);
    const std::int32_t openAbove = cardOpenAbove(results, T, D, params.Timeslot);
    for (const CardDesign& design : cardDesigns()) {
        candidates.push_back(PrintedCard{CardSlotChoice::designed, rule,
                                         designedCard(results, T, D, params.hhat, params.Timeslot, openAbove, design),
                                         std::nullopt, std::nullopt});
    }
    return candidates;
}

// Reads the row from the most vials down and starts a new entry where the slot changes. Bands up
// to 5, 12 and 20 vials at slots 3, 7 and 7 give two entries: 20 vials with slot 7, then 5 with
// slot 3. The row must not be empty.
CardRowWords cardRowWords(const std::vector<ThresholdBand>& row) {
    CardRowWords words{row.front().sessionFrom, row.front().sessionTo, {}};
    for (auto band = row.rbegin(); band != row.rend(); ++band) {
        // The entry keeps the edge of the first band met, which is the highest vial count of the
        // run.
        if (words.slots.empty() || words.slots.back().lastSlot != band->lastSlot) {
            words.slots.push_back({band->vialsTo, band->lastSlot});
        }
    }
    return words;
}

// Puts rows that may have bands of their own onto one common set of vial edges. Rows with edges 5,
// 20 at slots 3, 10 and 8, 20 at slots 4, 10 give the edges 5, 8, 20 and the slots 3, 10, 10 and
// then 4, 4, 10.
BandedLastSlotRule cardRule(const std::vector<std::vector<ThresholdBand>>& card) {
    BandedLastSlotRule rule;
    for (const std::vector<ThresholdBand>& row : card) {
        for (const ThresholdBand& band : row) {
            rule.vialsTo.push_back(band.vialsTo);
        }
    }
    std::sort(rule.vialsTo.begin(), rule.vialsTo.end());
    rule.vialsTo.erase(std::unique(rule.vialsTo.begin(), rule.vialsTo.end()), rule.vialsTo.end());
    for (const std::vector<ThresholdBand>& row : card) {
        rule.sessionsTo.push_back(row.front().sessionTo);
        auto band = row.begin();
        for (const std::int32_t to : rule.vialsTo) {
            // Finds the first band that reaches the edge. Both lists ascend, so the search goes on
            // from where it stood. Each row has to end at the highest edge of all, or the search
            // would run past its last band.
            while (band->vialsTo < to) {
                ++band;
            }
            // The slots are stored row after row, with as many entries per row as there are edges;
            // the order of the loops is what fixes this layout.
            rule.lastSlot.push_back(band->lastSlot);
        }
    }
    return rule;
}

// The sentences hold no markup of their own; the caller decides through `slot` how a slot number
// is written, so the same wording can serve a page or plain text.
std::string cardHeadlineText(std::int32_t openAbove, std::int32_t D, std::int32_t N, std::optional<std::int32_t> single,
                             const std::function<std::string(std::int32_t)>& slot) {
    // Two ways to the same statement: no vial count has a session that stops early, or the single
    // slot is the last of the session. It has to be settled before the next test, which would
    // otherwise speak of stopping after slot N.
    if (openAbove == 0 || (single && *single >= N)) {
        return "In every session, with any stock: open a new vial for every late patient.";
    }
    if (single) {
        return "In every session, with any stock: stop opening new vials after " + slot(*single) + ".";
    }
    // With 40 vials and openAbove at 12, the text says to open for everyone above 12. When
    // openAbove equals D, some session stops early even with the most vials, so there is no such
    // upper part and the general sentence is used.
    if (openAbove < D) {
        return "With more than " + groupedInteger(openAbove) + (openAbove == 1 ? " vial" : " vials") +
               " left, open a new vial for every late patient in every session; with " + groupedInteger(openAbove) +
               " or fewer, stop opening new vials after the slot the card gives for the session and the vials left.";
    }
    return "The last slot to open a new vial depends on the session and the vials left, as the card gives it.";
}

std::optional<std::int32_t> cardSingleSlot(const ResultTables& results, std::int32_t T, std::int32_t D) {
    if (T < 1 || D < 1) {
        return std::nullopt;
    }
    // Any state would do as the one to compare with, since all must be equal. The test of the
    // sizes above makes sure this one exists.
    const std::int32_t c = results.optimalClose.at(1, 1);
    for (std::int32_t t = 1; t <= T; ++t) {
        for (std::int32_t d = 1; d <= D; ++d) {
            if (results.optimalClose.at(t, d) != c) {
                return std::nullopt;
            }
        }
    }
    return c;
}

std::int32_t cardOpenAbove(const ResultTables& results, std::int32_t T, std::int32_t D, std::int32_t N) {
    // Goes from the most vials down and stops at the first count where some session closes before
    // slot N. If all sessions are at N for 5 and 6 vials and one is below it for 4, the result is
    // 4. The direction matters: going upwards would find the lowest such count instead.
    for (std::int32_t d = D; d >= 1; --d) {
        for (std::int32_t t = 1; t <= T; ++t) {
            if (results.optimalClose.at(t, d) < N) {
                return d;
            }
        }
    }
    // Every session opens up to slot N with any stock; cardHeadlineText reads the 0 in this sense.
    return 0;
}

std::string renderThresholdCard(const ModelParameters& params, const ResultTables& results,
                                const ThresholdScale& scale, const CardFigures* figures) {
    const std::int32_t T = params.Nses;
    const std::int32_t D = cardLargestStock(params);
    const std::int32_t N = params.Timeslot;
    const std::int32_t M = params.hhat;
    std::ostringstream html;
    const bool condensed = cardPrintsCondensed(params, results);
    html << "<section class=\"card" << (condensed ? " condensed" : "") << "\" id=\"threshold-card\">\n<h2>The card for the wall: last slot to open a new "
            "vial</h2>\n";
    // Ends the section early, since everything after this takes at least one session and one vial
    // for granted. cardPrintsCondensed is false in this case too, so the section does not carry
    // the class of a condensed card.
    if (T < 1 || D < 1) {
        html << "<p class=\"card-empty\">" << (T < 1 ? "No session in the horizon" : "No vials in stock")
             << ": no vial to open.</p>\n</section>\n";
        return completeText(html);
    }
    const PrintedCard* printed = figures != nullptr ? figures->printed : nullptr;
    // A card whose states all give one slot prints it in every cell.
    writeHeadline(html, cardOpenAbove(results, T, D, N), D, N, cardSingleSlot(results, T, D));
    html << "<p class=\"card-lead\">A patient arrives ";
    if (M >= 1) {
        html << "after the opening slots ";
    }
    html << "and finds no opened dose left. Find the session's row and the column of the vials left in stock, not yet "
            "opened, at that moment: open a new vial when the patient's slot is at most the number written there, "
            "and close for the rest of the session after it. The number is the last slot at which opening a vial is "
            "at least as good as closing (a tie counts; the optimal policy closes on a tie); from the next slot on "
            "closing is strictly better. Slots run 1 to "
         << N << ".</p>\n";

    const std::vector<SessionGroup> groups = sessionGroups(results, T, D);
    // The layout depends on the vials alone. A small stock over many sessions has the full grid
    // here and may still get a condensed card for print below.
    const bool grid = D <= cardVials;
    if (grid) {
        // A wide stock gets a smaller print font, so that forty columns fit an A4 page.
        html << "<div class=\"card-frame\" tabindex=\"0\" role=\"region\" aria-label=\"Wall card, scrolls sideways\">"
                "<table class=\"card-grid" << (D > 24 ? " dense" : "")
             << "\" data-layout=\"grid\">\n<thead><tr><th scope=\"col\" rowspan=\"2\" class=\"corner\">Session</th>"
             << "<th scope=\"colgroup\" colspan=\"" << D << "\">Vials left in stock</th></tr>\n<tr>";
        for (std::int32_t d = 1; d <= D; ++d) {
            html << "<th scope=\"col\">" << d << "</th>";
        }
        html << "</tr></thead>\n<tbody>\n";
        for (const SessionGroup& group : groups) {
            // One session stands for its group, because sessions share a group only when their
            // rows are equal. With T = 30 the group of sessions 1 to 4 is read at t = 30.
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
                "scope=\"col\">Session</th><th scope=\"col\">Vials left in stock: last slot to open</th></tr></thead>\n"
                "<tbody>\n";
        for (const SessionGroup& group : groups) {
            const std::int32_t t = T - group.first + 1;
            html << "<tr>";
            writeSessionHeader(html, group);
            html << "<td>";
            // Each run becomes one element with the range it covers, so the row's length follows
            // the number of slot changes and not the size of the stock.
            for (const auto& [from, to, k] : thresholdRuns(results, t, D)) {
                html << "<span class=\"card-cell\"";
                writeCellAttributes(html, group, from, to, k, scale);
                html << ">" << rangeText(from, to) << ": <b>" << k << "</b></span> ";
            }
            html << "</td></tr>\n";
        }
    }
    html << "</tbody>\n</table></div>\n";
    if (condensed) {
        if (printed != nullptr) {
            writeCondensedCard(html, *printed, D, N, scale);
        } else {
            // Without a chosen card the page makes the median one itself. The front is there
            // because this branch runs only when the card is condensed, and the call without a
            // rule then returns exactly one candidate.
            writeCondensedCard(html, printedCardCandidates(params, results, std::nullopt).front(), D, N, scale);
        }
    }
    if (figures != nullptr) {
        writeCardFigures(html, *figures, condensed, vialStockOf(params).startVials, N);
    }
    html << "<p class=\"card-end\">" << groupedInteger(T)
         << (T == 1 ? " session" : " sessions") << ", 1\xe2\x80\x93" << groupedInteger(D)
         << " vials in stock, " << groupedInteger(N) << " slots per session";
    if (M >= 1) {
        html << ", opening slots " << rangeText(1, M);
    }
    // True only if at least one group holds more than one session, so the remark is not made on a
    // card that has a row for each.
    if (groups.size() < static_cast<std::size_t>(T)) {
        html << "; sessions with the same row share one";
    }
    html << ".</p>\n</section>\n";
    return completeText(html);
}

}  // namespace vialpolicy
