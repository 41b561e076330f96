/*
 * Keeps one process-wide level index and looks it up in a fixed table on each current() call, so a
 * change shows at the next read. The name list is built once from that same table.
 */
#include "platform/render/QualitySettings.h"

#include "platform/core/Math.h"

namespace dw {

namespace {
int g_level = QualitySettings::kDefaultLevel;
}

const std::vector<QualityLevel>& QualitySettings::levels() {
  static const std::vector<QualityLevel> l = {
      {"Fastest", 120, false, 0.25f, 0, false, 1, 0},
      {"Fast", 200, false, 0.4f, 0, false, 1, 0},
      {"Simple", 300, true, 0.6f, 0, true, 2, 20},
      {"Good", 500, true, 0.8f, 2, true, 4, 40},
      {"Beautiful", 800, true, 1.0f, 4, true, 8, 70},
      {"Fantastic", 1500, true, 1.0f, 4, true, 16, 150},
  };
  return l;
}

const std::vector<std::string>& QualitySettings::names() {
  static const std::vector<std::string> n = [] {
    std::vector<std::string> v;
    for (auto& l : levels()) v.push_back(l.name);
    return v;
  }();
  return n;
}

int QualitySettings::GetQualityLevel() { return g_level; }
// Out-of-range input is pinned, not refused: with six rows, 9 becomes 5 and -1 becomes 0. That
// lets current() index without a check.
void QualitySettings::SetQualityLevel(int level) { g_level = Mathf::Clamp(level, 0, static_cast<int>(levels().size()) - 1); }
const QualityLevel& QualitySettings::current() { return levels()[static_cast<size_t>(g_level)]; }

}  // namespace dw
