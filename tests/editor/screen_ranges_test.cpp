// The editor's number fields and the settings key table: one range for
// each setting, the table's. A second copy of a range in the screens (the
// editor accepting what the programs clamp, or refusing what they take)
// fails here.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "config/settings.h"
#include "editor/screens.h"

namespace {

TEST(EditorRanges, EveryNumberFieldHasItsSettingsRange) {
  std::set<std::string> numbers;
  for (const kaldcfg::ScreenSpec& screen : kaldcfg::Screens())
    for (const kaldcfg::FieldSpec& f : screen.fields) {
      const config::KeyInfo* key = config::FindKey(f.key);
      ASSERT_NE(key, nullptr) << f.key;
      EXPECT_EQ(key->section, screen.section) << f.key;
      if (f.type == tui::FieldType::kText) continue;
      numbers.insert(std::string(f.key));
      EXPECT_EQ(f.min, key->min) << f.key;
      EXPECT_EQ(f.max, key->max) << f.key;
      // The picture holds the largest value the field accepts.
      EXPECT_GE(f.picture.size(), std::to_string(key->max).size()) << f.key;
    }
  // Every number setting has its field.
  for (const config::KeyInfo& k : config::Keys())
    if (k.type == config::KeyType::kInt32 || k.type == config::KeyType::kUint8 || k.type == config::KeyType::kUint16)
      EXPECT_TRUE(numbers.count(std::string(k.key))) << k.key;
}

}  // namespace
