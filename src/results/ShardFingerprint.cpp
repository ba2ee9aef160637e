#include "results/ShardFingerprint.h"

#include <algorithm>

#include "io/NumberText.h"
#include "results/SweepTable.h"

namespace vialpolicy {

namespace {

constexpr std::string_view priceSetting = ";price_per_dose=";

bool isIndex(std::string_view text, std::int64_t& value) {
    return readWholeNumber(text, value) && value >= 0;
}

}  // namespace

std::string shardFingerprint(std::string_view gridText, std::int64_t rows, std::optional<double> pricePerDose) {
    std::string fingerprint = gridFingerprint(gridText, rows);
    if (pricePerDose) {
        fingerprint += priceSetting;
        fingerprint += roundTripText(*pricePerDose);
    }
    return fingerprint;
}

std::optional<ShardFingerprint> readShardFingerprint(std::string_view text) {
    const std::size_t colon = text.find(':');
    const std::size_t gridEnd = colon == std::string_view::npos ? colon : colon + 17;
    ShardFingerprint read;
    if (colon == std::string_view::npos || gridEnd > text.size() ||
        text.substr(colon + 1, 16).find_first_not_of("0123456789abcdef") != std::string_view::npos ||
        !isIndex(text.substr(0, colon), read.rows)) {
        return std::nullopt;
    }
    read.grid = text.substr(0, gridEnd);
    read.settings = text.substr(gridEnd);
    if (!read.settings.empty()) {
        const std::string_view price = read.settings.substr(std::min(priceSetting.size(), read.settings.size()));
        if (read.settings.substr(0, priceSetting.size()) != priceSetting || price.empty() ||
            price.find_first_not_of("0123456789.e+-") != std::string_view::npos) {
            return std::nullopt;
        }
    }
    return read;
}

std::string describeShardSettings(std::string_view settings) {
    if (settings.empty()) {
        return "no --price-per-dose";
    }
    return "--price-per-dose " + std::string(settings.substr(priceSetting.size()));
}

}  // namespace vialpolicy
