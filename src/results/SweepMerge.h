// Joining the output tables of the shards of one sweep back into one table
// in grid order, by the row index each line begins with.
#pragma once

#include <string>
#include <vector>

namespace vialpolicy {

// tables[i] is the whole text of the shard file names[i]. On success returns
// the empty text and sets merged: the common header, then every row in
// ascending row index. Otherwise returns what is wrong (headers that differ,
// a row index that is not a number, a row found twice), naming the file.
std::string mergeSweepTables(const std::vector<std::string>& names, const std::vector<std::string>& tables,
                             std::string& merged);

}  // namespace vialpolicy
