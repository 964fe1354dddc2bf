#pragma once
// The window's menu bar as a model with the semantics of the form's menu components: items
// with a caption ("&" marks the mnemonic, "&&" is a literal "&", "-" alone is a separator),
// a check mark, radio groups, enabled and visible states, a tag and a click handler. The
// window layer mirrors the model onto its own widgets and reports clicks back; a click
// never changes a check mark by itself (the handler decides).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class MenuItem;

// Told of every change to an item of the menu it watches (the window layer's mirror).
class MenuObserver {
 public:
  virtual ~MenuObserver() = default;
  virtual void ItemChanged(MenuItem* item) = 0;
};

class MenuItem {
 public:
  using ClickEvent = std::function<void(MenuItem* Sender)>;

  explicit MenuItem(std::string name, std::string caption = std::string());
  MenuItem(const MenuItem&) = delete;
  MenuItem& operator=(const MenuItem&) = delete;

  std::string Name;          // the form's component name
  int32_t Tag = 0;
  // A radio item's check mark excludes every other radio item of its parent with the same
  // group index.
  bool RadioItem = false;
  int32_t GroupIndex = 0;
  // A plain item that can carry a check mark (a radio item always can); it is mirrored as a
  // check item.
  bool CheckItem = false;
  ClickEvent OnClick;

  const std::string& Caption() const { return caption_; }  // CP932
  bool Checked() const { return checked_; }
  bool Enabled() const { return enabled_; }
  bool Visible() const { return visible_; }
  void SetCaption(std::string caption);
  // Checking a radio item clears the check of the others of its group.
  void SetChecked(bool on);
  void SetEnabled(bool on);
  void SetVisible(bool on);
  bool IsSeparator() const { return caption_ == "-"; }
  bool ShowsCheck() const { return RadioItem || CheckItem; }

  // Children, in menu order. Add returns the added item.
  MenuItem* Add(std::unique_ptr<MenuItem> item);
  MenuItem* Add(std::string name, std::string caption) {
    return Add(std::make_unique<MenuItem>(std::move(name), std::move(caption)));
  }
  const std::vector<std::unique_ptr<MenuItem>>& Items() const { return items_; }
  MenuItem* Parent() const { return parent_; }
  // This item or a descendant with that component name; null when none.
  MenuItem* Find(std::string_view name);

  // The user chose the item: fires OnClick (a copy, so that the handler may replace it).
  void Click();

  // The observer of the whole tree; set on the root.
  void SetObserver(MenuObserver* observer) { observer_ = observer; }

 private:
  void Changed();
  MenuObserver* Observer() const;

  std::string caption_;
  bool checked_ = false;
  bool enabled_ = true;
  bool visible_ = true;
  std::vector<std::unique_ptr<MenuItem>> items_;
  MenuItem* parent_ = nullptr;
  MenuObserver* observer_ = nullptr;
};

// The label that a menu widget shows for a caption: UTF-8, with GTK's mnemonic marker "_"
// where the caption has "&", "&&" as a literal "&" and a literal "_" doubled so that it is
// not taken for a marker. A "&" at the end is dropped.
std::string menu_mnemonic_label(std::string_view cp932_caption);

}  // namespace platform
