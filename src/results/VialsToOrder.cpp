/*
 * Compares decimal texts without rounding, by holding each as a string of digits with a
 * power-of-ten scale. vialsToOrder formats one row of each policy's table as texts, one per stock,
 * and vialsForTarget walks them from 0 vials upwards until one reaches share times demand.
 * decimalReaches makes each comparison: it parses three texts, multiplies two, brings both sides
 * to one scale and compares the digits. A text that does not parse comes back as nullopt, which
 * the search counts as not reaching the target.
 */
#include "results/VialsToOrder.h"

#include <algorithm>
#include <cstddef>

#include "io/NumberText.h"
#include "policy/VialStock.h"

namespace vialpolicy {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal as its digits and scale: digits / 10^scale, scale >= 0 (an
// exponent above the digits is written out as zeros).
struct Decimal {
    std::string digits;  // no leading zeros; empty for 0
    std::int64_t scale = 0;
};

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\n\r");
    // Blank text has to leave here, since substr from npos throws.
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\n\r") - first + 1);
}

// digits, an optional "." and digits (at least one digit in all), an
// optional exponent: the texts the page reads, and nothing else.
std::optional<Decimal> parseDecimal(std::string_view given) {
    const std::string_view text = trimmed(given);
    std::size_t i = 0;
    std::string digits;
    while (i < text.size() && isDigit(text[i])) {
        digits += text[i++];
    }
    // Counts the digits after the point: "12.50" becomes digits "1250" with scale 2.
    std::int64_t scale = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            digits += text[i++];
            ++scale;
        }
    }
    if (digits.empty()) {
        return std::nullopt;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            negative = text[i++] == '-';
        }
        if (i == text.size()) {
            return std::nullopt;
        }
        std::int64_t exponent = 0;
        while (i < text.size() && isDigit(text[i])) {
            // Held at 100000 after each digit, so that a long exponent cannot overflow, nor ask
            // for more zeros than that below.
            exponent = std::min<std::int64_t>(exponent * 10 + (text[i++] - '0'), 100000);
        }
        scale += negative ? exponent : -exponent;
    }
    if (i != text.size()) {
        return std::nullopt;
    }
    // "1.5e3" arrives as digits "15" with scale 1 - 3 = -2 and leaves as "1500" with scale 0.
    if (scale < 0) {
        digits.append(static_cast<std::size_t>(-scale), '0');
        scale = 0;
    }
    // For zero nothing but '0' is found and npos is cut to the size, so the whole string goes:
    // zero is empty digits, whatever its scale.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    return Decimal{digits, scale};
}

// The product of two digit strings, schoolbook.
std::string multiply(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) {
        return {};
    }
    // A product has at most as many digits as its factors together. Columns are summed first and
    // carried afterwards: "12" x "34" gives 0, 3, 10, 8, then 0, 4, 0, 8, and so "408".
    std::vector<int> sum(a.size() + b.size(), 0);
    for (std::size_t i = a.size(); i-- > 0;) {
        for (std::size_t j = b.size(); j-- > 0;) {
            sum[i + j + 1] += (a[i] - '0') * (b[j] - '0');
        }
    }
    for (std::size_t k = sum.size(); k-- > 1;) {
        sum[k - 1] += sum[k] / 10;
        sum[k] %= 10;
    }
    std::string product;
    for (const int digit : sum) {
        // Dropping the leading zeros keeps the form that atLeast relies on.
        if (!product.empty() || digit != 0) {
            product += static_cast<char>('0' + digit);
        }
    }
    return product;
}

// a >= b for digit strings without leading zeros.
bool atLeast(const std::string& a, const std::string& b) {
    // Without leading zeros the longer string is the larger number ("100" against "95"); at equal
    // length, character order is numeric order.
    return a.size() != b.size() ? a.size() > b.size() : a >= b;
}

}  // namespace

// parseDecimal would drop surrounding white space, so the text is first compared with its trimmed
// self. For "0.95" the test is "100" against "95"; "1.01" fails with "100" against "101".
bool readTargetShare(std::string_view text, std::string* err) {
    // Above 0: some digit other than 0; at most 1: digits / 10^scale <= 1.
    const std::optional<Decimal> share = text == trimmed(text) ? parseDecimal(text) : std::nullopt;
    bool accepted = share && !share->digits.empty();
    if (accepted) {
        std::string one(static_cast<std::size_t>(share->scale) + 1, '0');  // 10^scale
        one[0] = '1';
        accepted = atLeast(one, share->digits);
    }
    if (!accepted && err != nullptr) {
        *err = "a share above 0 and at most 1, as a decimal number (0.95 is 95 in 100)";
    }
    return accepted;
}

std::optional<bool> decimalReaches(std::string_view a, std::string_view b, std::string_view c) {
    const std::optional<Decimal> x = parseDecimal(a);
    const std::optional<Decimal> y = parseDecimal(b);
    const std::optional<Decimal> z = parseDecimal(c);
    if (!x || !y || !z) {
        return std::nullopt;
    }
    // Scales add under multiplication: 0.95 x 150 is "95" x "150" = "14250" with scale 2. A left
    // side of 142.5, "1425" with scale 1, is padded to "14250" and just reaches it.
    Decimal product{multiply(y->digits, z->digits), y->scale + z->scale};
    Decimal left = *x;
    // Both over the same power of ten.
    const std::int64_t scale = std::max(left.scale, product.scale);
    // Zero must stay empty: padded with zeros it would gain length, and atLeast would rank it
    // above shorter numbers.
    if (!left.digits.empty()) {
        left.digits.append(static_cast<std::size_t>(scale - left.scale), '0');
    }
    if (!product.digits.empty()) {
        product.digits.append(static_cast<std::size_t>(scale - product.scale), '0');
    }
    return atLeast(left.digits, product.digits);
}

// The index is the stock, so the first hit is the smallest one. The search does not need the
// values to rise with the stock.
std::optional<std::int32_t> vialsForTarget(const std::vector<std::string>& byStock, std::string_view share,
                                           std::string_view demand) {
    for (std::size_t d = 0; d < byStock.size(); ++d) {
        if (decimalReaches(byStock[d], share, demand).value_or(false)) {
            return static_cast<std::int32_t>(d);
        }
    }
    return std::nullopt;
}

std::vector<std::string> firstSessionByStock(const Table2<double>& vaccinations, std::int32_t T, std::int32_t D) {
    // The entry for no vial is put in by hand, so that index d means d vials; with D = 0 it is the
    // only one.
    std::vector<std::string> byStock{"0"};
    char text[numberTextRoom];
    for (std::int32_t d = 1; d <= D; ++d) {
        char* const end = writeSixDigits(text, vaccinations.at(static_cast<std::size_t>(T), static_cast<std::size_t>(d)));
        byStock.emplace_back(text, end);
    }
    return byStock;
}

VialsToOrder vialsToOrder(const ResultTables& results, const ModelParameters& params, std::string_view share) {
    const std::int32_t T = params.Nses;
    const std::int32_t D = vialStockOf(params).vialsLast;
    // The demand goes in as text, because the comparison works on decimal digits and not on
    // doubles.
    const std::string patients = roundTripText(params.TDem);
    return VialsToOrder{vialsForTarget(firstSessionByStock(results.expectedVaccinations, T, D), share, patients),
                        vialsForTarget(firstSessionByStock(results.greedyExpectedVaccinations, T, D), share, patients)};
}

std::string describeVialsToOrder(const VialsToOrder& vials, std::string_view share, const ModelParameters& params) {
    // Tests whether a stock was found, not its value: a found stock of 0 is written as "0".
    const auto stock = [&params](const std::optional<std::int32_t>& found) {
        return found ? std::to_string(*found)
                     : "not reached by the " + std::to_string(vialStockOf(params).vialsLast) + " in stock";
    };
    return "Vials to order for " + std::string(share) + " of the " + roundTripText(params.TDem) +
           " expected patients: " + stock(vials.optimal) + " with the optimal policy, " + stock(vials.greedy) +
           " always opening";
}

}  // namespace vialpolicy
