// The close threshold written out as numbers: the card a clinic pins on the
// wall. One row per session, one column per number of vials left in stock
// when a late patient finds no opened dose, each cell the last slot at which
// opening a new vial is at least as good as closing, on the heat map's
// colour. It prints on one A4 page up to cardSessions sessions and cardVials
// vial counts. Beyond that it groups: longer horizons merge neighbouring
// sessions whose rows are equal (the table's header repeats on every printed
// page), and larger stocks list each row as runs of vial counts with the
// same slot instead of one column per count.
// Every cell, or run, carries the sessions and vial counts it covers and its
// slot in data attributes.
// A card that would still take more than one printed page (more than
// cardWholeRows rows, or runs of vial counts in place of columns) prints
// condensed instead: bands of sessions, each row with bands of vial counts
// (shared by every row for the simple cards, of its own for the cards drawn
// by CardDesign.h), each cell with one last slot for every session and
// stock it covers, and each row in words ("with more than X vials left,
// open a new vial for any late patient; with X or fewer, stop opening after
// slot c"). The card printed is then a rule of its own (BandedLastSlotRule):
// the report evaluates the cards tried at every session and stock they list,
// prints the one that keeps closest to the optimal policy there, marks its
// cells beyond the loss bound (CardLoss.h), and gives its figures and its
// loss beside the optimal policy's and the clinic's rule's. Above the card,
// a headline says one rule only where every cell gives it. The screen
// shows the full card and the condensed one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/ModelParameters.h"
#include "policy/BandedLastSlotRule.h"
#include "policy/ResultTables.h"
#include "policy/StartSummary.h"
#include "policy/VialStock.h"
#include "results/CardLoss.h"
#include "results/ThresholdHeatMap.h"

namespace vialpolicy {

inline constexpr std::int32_t cardSessions = 30;
inline constexpr std::int32_t cardVials = 40;

// The largest stock the card lists (it lists every stock from 1 vial up to
// it): every count of vials an opening can have, up to the storage limit
// where vials are delivered.
inline std::int32_t cardLargestStock(const ModelParameters& params) { return vialStockOf(params).vialsLast; }

// The most vials left at which the optimal policy closes before the
// session's last slot in some session: above it, every session opens a
// new vial for any late patient. 0 when every state opens for any late
// patient, D when the full stock does not in some session.
std::int32_t cardOpenAbove(const ResultTables& results, std::int32_t T, std::int32_t D, std::int32_t N);

// The one last slot every state of the card gives, if they all give one.
std::optional<std::int32_t> cardSingleSlot(const ResultTables& results, std::int32_t T, std::int32_t D);

// The card's headline in words: with `single`, the one slot every cell
// gives; otherwise, with openAbove below the largest stock D, that every
// session opens for any late patient above it and the card's cell gives
// the slot below. slot(c) writes a slot (as a mark, on the report). The
// page's answer says the same words (web/page/card-words.mjs).
std::string cardHeadlineText(std::int32_t openAbove, std::int32_t D, std::int32_t N, std::optional<std::int32_t> single,
                             const std::function<std::string(std::int32_t)>& slot);

// The full card prints whole up to cardWholeRows rows (of at most
// cardVials columns). The condensed card's bounds on one A4 page, with its
// rows in words: at most cardPrintRows rows of cardPrintColumns cells, each
// row saying at most cardRowSlots slots.
inline constexpr std::int32_t cardWholeRows = 36;
inline constexpr std::int32_t cardPrintRows = 20;
inline constexpr std::int32_t cardPrintColumns = 12;
inline constexpr std::size_t cardRowSlots = 3;
// A card drawn with bands of each row's own (CardDesign.h) prints up to
// cardDesignRows rows of up to cardDesignSlots bands: its grid alone, then,
// is the card on paper, the rows in words on the screen.
inline constexpr std::int32_t cardDesignRows = 40;
inline constexpr std::int32_t cardDesignSlots = 8;

// A cell of the condensed card: sessions sessionFrom..sessionTo in calendar
// order (1 is the horizon's first), vial counts vialsFrom..vialsTo, the
// smallest and largest close threshold of the optimal policy over them, and
// the one last slot the card gives for all of them.
struct ThresholdBand {
    std::int32_t sessionFrom;
    std::int32_t sessionTo;
    std::int32_t vialsFrom;
    std::int32_t vialsTo;
    std::int32_t slotMin;
    std::int32_t slotMax;
    std::int32_t lastSlot;
    bool beyondBound = false;  // a state of the cell loses more than the bound (CardLoss.h)
};

// Adds a row of bands for the sessions up to `last` to a card: a row that
// gives the same bands and slots as the card's last row joins it (that row
// then runs to `last`, its slots' ranges taking the new row's in), any
// other is a row of its own.
void appendCardRow(std::vector<std::vector<ThresholdBand>>& card, std::vector<ThresholdBand> row, std::int32_t last);

// How a cell of the condensed card gets its one slot, from the optimal
// policy's close thresholds over the cell's sessions and stocks and the
// clinic's rule c (the best last opening slot, one slot for every session).
enum class CardSlotChoice {
    plainElseRule,  // the optimal policy's slot where it is the same throughout the cell, else c
    openElseRule,   // N where the optimal policy opens for any late patient throughout the cell, else c
    stopElseRule,   // the optimal policy's slot where it is the same throughout the cell and before c, else c
    rule,           // c in every cell: the rule itself
    median,         // without the rule: the lower median of the optimal policy's slots over the cell
    designed        // bands of its own in each row, each the optimal policy's slots' mean (CardDesign.h)
};

// The choices a report tries for its card once the rule is known, in the
// order that settles a tie. Each gives a row a few slots at most, so that it
// reads in a few words; the last is the rule itself, so that the card
// printed vaccinates at least as many as the rule.
inline constexpr std::array<CardSlotChoice, 4> cardSlotChoices{
    CardSlotChoice::plainElseRule, CardSlotChoice::openElseRule, CardSlotChoice::stopElseRule, CardSlotChoice::rule};

// The condensed card of T sessions, D >= 1 vial counts and N slots, row by
// row, each cell's slot by `choice` (with the clinic's rule c). The
// sessions are cut into at most `rows` bands where their rows change: the
// runs of sessions with alike rows are taken a few at a time, the same
// number in each band, so that a long stretch with one row is one band and
// the bands are narrow where the row changes often. The vial counts
// likewise into at most `columns` bands, by runs with alike columns.
// Neighbouring rows that give the same slots merge into one, and so do
// neighbouring columns.
std::vector<std::vector<ThresholdBand>> condensedCard(const ResultTables& results, std::int32_t T, std::int32_t D,
                                                      std::int32_t N, CardSlotChoice choice, std::int32_t c,
                                                      std::int32_t rows, std::int32_t columns);

// Whether the card prints condensed: it would take more than one A4 page.
bool cardPrintsCondensed(const ModelParameters& params, const ResultTables& results);

// A condensed card as it prints: how its cells were chosen (with the rule
// c, when known), its rows of cells, and, once evaluated, what it comes to
// followed as printed.
struct PrintedCard {
    CardSlotChoice choice;
    std::optional<std::int32_t> rule;
    std::vector<std::vector<ThresholdBand>> rows;
    std::optional<PolicySummary> summary;
    std::optional<CardLoss> loss;  // once evaluated at every state it lists
};

// The cards the report tries when the card prints condensed, with the
// card's bounds: one for each of cardSlotChoices with the clinic's rule
// whose rows say at most cardRowSlots slots each (the rule itself always
// does), the median alone without it, then one for each of cardDesigns;
// none when the card prints whole. The report evaluates each (cardRule) at
// every state and prints the closest to the optimal policy.
std::vector<PrintedCard> printedCardCandidates(const ModelParameters& params, const ResultTables& results,
                                               std::optional<std::int32_t> rule);

// What a row of the condensed card says, from its most vials left down:
// slots[0] the slot of its cells with the most vials left, and each further
// slot for vialsTo or fewer vials left, vialsTo descending. In words: "with
// more than X vials left, open a new vial for any late patient; with X or
// fewer, stop opening after slot c", a clause for each slot.
struct CardRowWords {
    struct Slot {
        std::int32_t vialsTo;
        std::int32_t lastSlot;
    };
    std::int32_t sessionFrom;
    std::int32_t sessionTo;
    std::vector<Slot> slots;
};

CardRowWords cardRowWords(const std::vector<ThresholdBand>& row);

// The condensed card as a rule: its bands of sessions, and for vial counts
// the bands that every row's own bands cut the stocks into, each cell the
// last slot of its row's band.
BandedLastSlotRule cardRule(const std::vector<std::vector<ThresholdBand>>& card);

// The figures the card gives beside its cells once the rules are known: the
// optimal policy's with the full stock, the best last opening slot's, and
// the condensed card printed, chosen and evaluated (when it prints
// condensed).
struct CardFigures {
    PolicySummary optimal;
    std::optional<LastSlotSummary> bestLastSlot;
    const PrintedCard* printed = nullptr;
};

// Without figures, a card that prints condensed takes the median of each
// cell's slots.
std::string renderThresholdCard(const ModelParameters& params, const ResultTables& results,
                                const ThresholdScale& scale, const CardFigures* figures = nullptr);

}  // namespace vialpolicy
