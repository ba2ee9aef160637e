/*
 * Builds the text that names a sweep's grid and the settings that change its rows, takes such a
 * text apart, and words its settings as options. The three functions share the setting prefixes
 * and one fixed order: price, demand range, target share. Both readers cut settings off from the
 * back, so a setting added or moved in the writer must be followed in both. describeShardSettings
 * checks nothing itself and relies on the form readShardFingerprint accepts.
 */
#include "results/ShardFingerprint.h"

#include <algorithm>

#include "io/NumberText.h"
#include "results/SweepTable.h"

namespace vialpolicy {

namespace {

constexpr std::string_view priceSetting = ";price_per_dose=";
constexpr std::string_view demandSetting = ";demand_range=";
constexpr std::string_view targetSetting = ";target_share=";

bool isNumberText(std::string_view text) {
    // Looks at the characters alone, not their order; the exponent form that roundTripText can
    // give, such as 1e-05, has to pass.
    return !text.empty() && text.find_first_not_of("0123456789.e+-") == std::string_view::npos;
}

bool isIndex(std::string_view text, std::int64_t& value) {
    return readWholeNumber(text, value) && value >= 0;
}

}  // namespace

std::string shardFingerprint(std::string_view gridText, std::int64_t rows, std::optional<double> pricePerDose,
                             std::optional<std::pair<double, double>> demandRange, std::string_view targetShare) {
    std::string fingerprint = gridFingerprint(gridText, rows);
    if (pricePerDose) {
        fingerprint += priceSetting;
        fingerprint += roundTripText(*pricePerDose);
    }
    if (demandRange) {
        fingerprint += demandSetting;
        fingerprint += roundTripText(demandRange->first) + "/" + roundTripText(demandRange->second);
    }
    if (!targetShare.empty()) {
        fingerprint += targetSetting;
        fingerprint += targetShare;
    }
    return fingerprint;
}

std::optional<ShardFingerprint> readShardFingerprint(std::string_view text) {
    const std::size_t colon = text.find(':');
    // The grid's part ends after the colon and 16 hash digits: with "12:" in front, colon is 2 and
    // gridEnd 19. npos is kept as it is, since adding to it would wrap round.
    const std::size_t gridEnd = colon == std::string_view::npos ? colon : colon + 17;
    ShardFingerprint read;
    // The length is tested before the digits, because substr would quietly return fewer than 16
    // characters from a short text.
    if (colon == std::string_view::npos || gridEnd > text.size() ||
        text.substr(colon + 1, 16).find_first_not_of("0123456789abcdef") != std::string_view::npos ||
        !isIndex(text.substr(0, colon), read.rows)) {
        return std::nullopt;
    }
    // Both parts are views into the caller's text, which must outlive the result.
    read.grid = text.substr(0, gridEnd);
    read.settings = text.substr(gridEnd);
    // The price, then the range of demands, then the target share, each when given.
    std::string_view rest = read.settings;
    const std::size_t target = rest.find(targetSetting);
    if (target != std::string_view::npos && !isNumberText(rest.substr(target + targetSetting.size()))) {
        return std::nullopt;
    }
    // When no target was found, min turns npos into the whole length and nothing is cut off.
    rest = rest.substr(0, std::min(target, rest.size()));
    const std::size_t range = rest.find(demandSetting);
    const std::string_view demands = range == std::string_view::npos ? std::string_view{} : rest.substr(range);
    rest = rest.substr(0, std::min(range, rest.size()));
    if (!rest.empty() && (rest.substr(0, priceSetting.size()) != priceSetting ||
                          !isNumberText(rest.substr(std::min(priceSetting.size(), rest.size()))))) {
        return std::nullopt;
    }
    if (!demands.empty()) {
        const std::string_view shares = demands.substr(demandSetting.size());
        // Splits at the first slash; a second one fails isNumberText in the upper share.
        const std::size_t slash = shares.find('/');
        if (slash == std::string_view::npos || !isNumberText(shares.substr(0, slash)) ||
            !isNumberText(shares.substr(slash + 1))) {
            return std::nullopt;
        }
    }
    return read;
}

std::string describeShardSettings(std::string_view given) {
    const std::size_t target = given.find(targetSetting);
    const std::string_view settings = given.substr(0, std::min(target, given.size()));
    const std::size_t range = settings.find(demandSetting);
    const std::string_view price = settings.substr(0, std::min(range, settings.size()));
    // ";price_per_dose=2;demand_range=0.7/1.3" becomes "--price-per-dose 2 and --demand-range
    // 0.7,1.3".
    std::string told = price.empty() ? "no --price-per-dose"
                                     : "--price-per-dose " + std::string(price.substr(priceSetting.size()));
    if (range != std::string_view::npos) {
        std::string shares(settings.substr(range + demandSetting.size()));
        std::replace(shares.begin(), shares.end(), '/', ',');
        told += " and --demand-range " + shares;
    }
    if (target != std::string_view::npos) {
        told += " and --target-share " + std::string(given.substr(target + targetSetting.size()));
    }
    return told;
}

}  // namespace vialpolicy
