#include <algorithm>

#include "ports/process_table.h"

namespace vemora {

std::vector<std::uint32_t> process_tree(const std::vector<ProcessEntry>& entries, std::uint32_t root) {
  std::vector<std::uint32_t> tree{root};
  // Breadth-first over parent links; a pid is taken once, so cycles in stale data end.
  for (std::size_t next = 0; next < tree.size(); ++next)
    for (const auto& e : entries)
      if (e.parent_pid == tree[next] && e.pid != e.parent_pid &&
          std::find(tree.begin(), tree.end(), e.pid) == tree.end())
        tree.push_back(e.pid);
  return tree;
}

}  // namespace vemora
