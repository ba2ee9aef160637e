// Joining the tables of the shards of one sweep (--shard K/N) back into one
// table in grid order, by the row index each line begins with, after
// checking that they come from one grid and hold each of its rows once.
#pragma once

#include <string>
#include <vector>

namespace vialpolicy {

// tables[i] is the whole text of the shard file names[i]. True when merged,
// with merged set: the common header and then every evaluated row in
// ascending row index, both without the fingerprint column, which is byte
// for byte the table of one unsharded sweep of the grid. Otherwise false,
// with *err what is wrong, naming the file: a table that is not a shard's,
// headers or grid fingerprints that differ (the header's own included, so
// that a table without rows is checked too), a line that is cut short or
// does not begin with a row index, a row found twice or beyond the grid, or
// rows of the grid found in no table (the first five named, the rest
// counted, whatever number of rows the fingerprint claims).
bool mergeSweepTables(const std::vector<std::string>& names, const std::vector<std::string>& tables,
                      std::string& merged, std::string* err);

}  // namespace vialpolicy
