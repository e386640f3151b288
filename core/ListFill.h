#pragma once
// What the model's "fill a list" and "build a menu" operations produce: plain
// data that the Qt side turns into combo boxes, list boxes and menus. Items
// that stand for a model object share ownership of it, so an entry stays
// valid when the EPG thread or a reload drops the object from its list.

#include <memory>
#include <string>
#include <vector>

class TChannel;
class TChannelProgram;

// The items of a list control and the item to select (-1: none; a
// position the list does not have is given as -1, as a list box would
// ignore it).
struct TTextFill {
  std::vector<std::string> Items;
  int Selected = -1;
};

// As TTextFill, with the object of each item at the same position.
template <typename T>
struct TObjectFill : TTextFill {
  std::vector<std::shared_ptr<T>> Objects;
};

using TChannelFill = TObjectFill<TChannel>;
using TProgramFill = TObjectFill<TChannelProgram>;

// One menu item. ColumnBreak: the item starts a new column, with a
// separating bar. Channel: the channel the item stands for (the item's tag),
// null for a bouquet item.
struct TMenuEntry {
  std::string Caption;
  std::string Hint;
  bool Checked = false;
  bool ColumnBreak = false;
  std::shared_ptr<TChannel> Channel;
  std::vector<TMenuEntry> Children;
};

// A menu item's sub-items and whether the item itself is shown.
struct TMenuFill {
  bool Visible = false;
  std::vector<TMenuEntry> Items;
};
