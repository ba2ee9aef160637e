/*
 * Reduces names to comparable keys and counts the edits between two texts; editDistance compares
 * bytes exactly, so case and punctuation count unless the caller passes it keys from letterKey.
 */
#include "io/NameLikeness.h"

#include <algorithm>
#include <vector>

namespace vialpolicy {

std::string letterKey(std::string_view name) {
    std::string key;
    // Bytes outside ASCII are dropped too, so a name without ASCII letters or digits gives an
    // empty key.
    for (const char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            key.push_back(c);
        } else if (c >= 'A' && c <= 'Z') {
            key.push_back(static_cast<char>(c - 'A' + 'a'));
        }
    }
    return key;
}

std::size_t editDistance(std::string_view a, std::string_view b) {
    // d[i][j] holds the edits between the first i bytes of a and the first j of b.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) {
        d[i][0] = i;
    }
    for (std::size_t j = 0; j <= b.size(); ++j) {
        d[0][j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // A swap costs one edit: "form" and "from" are 1 apart, not 2.
            if (i >= 2 && j >= 2 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

}  // namespace vialpolicy
