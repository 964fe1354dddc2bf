/*
 * Keeps a tree of menu items and reports changes to a single observer, the one held by the root. A
 * setter given the current value returns without reporting that item, so an observer may write a
 * state back without looping. Captions are stored as given and turned into toolkit labels by a
 * separate function.
 */
#include "platform/menu_item.h"

#include "platform/cp932.h"

namespace platform {

MenuItem::MenuItem(std::string name, std::string caption) : Name(std::move(name)), caption_(std::move(caption)) {}

void MenuItem::SetCaption(std::string caption) {
  if (caption == caption_) return;
  caption_ = std::move(caption);
  Changed();
}

void MenuItem::SetChecked(bool on) {
  // Siblings are cleared and reported before this item is set: when the choice moves, an observer
  // sees none checked for a moment, not two.
  if (on && RadioItem && parent_) {
    for (auto& sibling : parent_->items_) {
      MenuItem* s = sibling.get();
      if (s != this && s->RadioItem && s->GroupIndex == GroupIndex && s->checked_) {
        s->checked_ = false;
        s->Changed();
      }
    }
  }
  if (on == checked_) return;
  checked_ = on;
  Changed();
}

void MenuItem::SetEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  Changed();
}

void MenuItem::SetVisible(bool on) {
  if (on == visible_) return;
  visible_ = on;
  Changed();
}

MenuItem* MenuItem::Add(std::unique_ptr<MenuItem> item) {
  // Linked before Changed, which climbs the parents to find the observer.
  item->parent_ = this;
  items_.push_back(std::move(item));
  MenuItem* added = items_.back().get();
  Changed();
  return added;
}

MenuItem* MenuItem::Find(std::string_view name) {
  if (Name == name) return this;
  for (auto& child : items_)
    if (MenuItem* found = child->Find(name)) return found;
  return nullptr;
}

void MenuItem::Click() {
  // The copy lets a handler replace or clear OnClick while it runs.
  ClickEvent handler = OnClick;
  if (handler) handler(this);
}

MenuObserver* MenuItem::Observer() const {
  const MenuItem* root = this;
  while (root->parent_) root = root->parent_;
  return root->observer_;
}

void MenuItem::Changed() {
  if (MenuObserver* o = Observer()) o->ItemChanged(this);
}

std::string menu_mnemonic_label(std::string_view cp932_caption) {
  // Converted first: in CP932 a trail byte may be 0x5F ("_"), in UTF-8 no byte of a
  // multi-byte character is an ASCII one.
  std::string utf8 = cp932_to_utf8(cp932_caption);
  std::string out;
  out.reserve(utf8.size() + 4);
  for (size_t i = 0; i < utf8.size(); ++i) {
    char c = utf8[i];
    if (c == '&') {
      // "&Save_As" becomes "_Save__As" and "A&&B" becomes "A&B"; a lone "&" at the end is dropped,
      // having no letter to mark.
      if (i + 1 < utf8.size() && utf8[i + 1] == '&') {
        out += '&';
        ++i;
      } else if (i + 1 < utf8.size()) {
        out += '_';
      }
    } else if (c == '_') {
      out += "__";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace platform
