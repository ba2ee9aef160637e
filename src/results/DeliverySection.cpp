#include "results/DeliverySection.h"

#include <sstream>

#include "io/NumberText.h"
#include "io/StreamText.h"

namespace vialpolicy {

namespace {

std::string sizeAnswer(const std::optional<std::int32_t>& size, std::int32_t largestTried) {
    if (!size) {
        return "not reached by any size up to " + std::to_string(largestTried) + " vials";
    }
    return std::to_string(*size) + (*size == 1 ? " vial" : " vials");
}

std::string percent(double share) { return groupedFixed(100.0 * share, 1) + "%"; }

}  // namespace

std::string renderDeliverySection(const ModelParameters& params, const DeliveryAnswers& answers) {
    std::ostringstream page;
    const DeliverySizeAnswer& size = answers.size;
    page << "<section id=\"deliveries\">\n<h2>Deliveries</h2>\n";
    page << "<h3>How many vials each delivery?</h3>\n";
    page << "<p>Each delivery of the pattern given (every session whose delivery is above 0) set to the same "
            "number of vials, the smallest number at which the expected vaccinations over the whole horizon "
            "reach "
         << percent(size.targetShare) << " of the " << groupedFixed(params.TDem, 2)
         << " expected patients, exact (found by bisection: the vaccinations do not fall as a delivery grows): "
            "<b id=\"delivery-size-optimal\">optimal policy, "
         << sizeAnswer(size.optimal, size.largestTried) << "</b>; <b id=\"delivery-size-greedy\">always open, "
         << sizeAnswer(size.greedy, size.largestTried) << "</b>.</p>\n";
    page << "<div class=\"table-frame\" tabindex=\"0\" role=\"region\" aria-label=\"Delivery sizes, scrolls "
            "sideways\">\n<table class=\"summary\" id=\"delivery-size-table\">\n<thead><tr>"
            "<th scope=\"col\">Vials each delivery</th><th scope=\"col\">Expected vaccinations, optimal</th>"
            "<th scope=\"col\">Always open</th><th scope=\"col\">Expected doses wasted, optimal</th>"
            "<th scope=\"col\">Always open</th></tr></thead>\n<tbody>\n";
    for (const DeliverySizePoint& point : size.curve) {
        page << "<tr data-size=\"" << point.size << "\"><th scope=\"row\">" << point.size << "</th><td>"
             << groupedFixed(point.start.optimal.vaccinations, 2) << "</td><td>"
             << groupedFixed(point.start.greedy.vaccinations, 2) << "</td><td>"
             << groupedFixed(point.start.optimal.dosesWasted, 2) << "</td><td>"
             << groupedFixed(point.start.greedy.dosesWasted, 2) << "</td></tr>\n";
    }
    page << "</tbody></table>\n</div>\n";
    if (!answers.intervals.empty()) {
        page << "<h3>How often?</h3>\n";
        page << "<p>The vials the deliveries bring over the horizon, delivered in equal parts (rounded to whole "
                "vials) every 1, 2, 3 or 6 months (a month of "
             << answers.sessionsPerMonth
             << " sessions), the first before the first session, with the same stock at the start and the same "
                "fridge; exact.</p>\n";
        page << "<div class=\"table-frame\" tabindex=\"0\" role=\"region\" aria-label=\"Delivery intervals, "
                "scrolls sideways\">\n<table class=\"summary\" id=\"delivery-interval-table\">\n<thead><tr>"
                "<th scope=\"col\">Every</th><th scope=\"col\">Vials each delivery</th>"
                "<th scope=\"col\">Vials over the horizon</th>"
                "<th scope=\"col\">Expected vaccinations, optimal</th><th scope=\"col\">Always open</th>"
                "<th scope=\"col\">Doses wasted, optimal</th><th scope=\"col\">Wastage rate, optimal</th>"
                "<th scope=\"col\">Best last opening slot</th></tr></thead>\n<tbody>\n";
        for (const DeliveryIntervalRow& row : answers.intervals) {
            page << "<tr data-months=\"" << row.months << "\"><th scope=\"row\">" << row.months
                 << (row.months == 1 ? " month" : " months") << "</th><td>" << row.size << "</td><td>"
                 << row.delivered << "</td><td>"
                 << groupedFixed(row.start.optimal.vaccinations, 2) << "</td><td>"
                 << groupedFixed(row.start.greedy.vaccinations, 2) << "</td><td>"
                 << groupedFixed(row.start.optimal.dosesWasted, 2) << "</td><td>"
                 << percent(row.start.optimal.wastageRate) << "</td><td>" << row.bestLastSlot << " ("
                 << groupedFixed(row.best.vaccinations, 2) << ")</td></tr>\n";
        }
        page << "</tbody></table>\n</div>\n";
    }
    page << "</section>\n";
    return completeText(page);
}

}  // namespace vialpolicy
