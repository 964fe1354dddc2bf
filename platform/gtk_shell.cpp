// The window system over GTK 3. Every GTK callback enters the program through
// run_guarded, so no exception crosses a GLib frame.
#include "platform/gtk_shell.h"

#include <X11/XKBlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "platform/cp932.h"
#include "platform/frame_log.h"
#include "platform/gtk_input.h"
#include "platform/picture_scaler.h"

namespace platform {

namespace {

constexpr int32_t kPictureWidth = 800, kPictureHeight = 600;
constexpr guint kFocusSettleMs = 50;
constexpr int32_t kWheelDelta = 120;  // one step of the wheel

class GtkLoop;
class GtkForm;

// The monitor a window is on once it is realized, else the primary monitor or the first;
// null without a display. Full screen covers it, and the desktop's screen is it.
GdkMonitor* window_monitor(GtkWidget* window) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return nullptr;
  GdkMonitor* m = nullptr;
  if (window && gtk_widget_get_realized(window))
    m = gdk_display_get_monitor_at_window(display, gtk_widget_get_window(window));
  if (!m) m = gdk_display_get_primary_monitor(display);
  if (!m) m = gdk_display_get_monitor(display, 0);
  return m;
}

// What the four objects share.
struct ShellState {
  GtkLoop* loop = nullptr;
  GtkForm* form = nullptr;
  int open_boxes = 0;
  GdkCursor* cursor = nullptr;  // the pointer shape asked for last; applied once the window exists
};

// ---- The application loop ------------------------------------------------------------

class GtkLoop : public Application {
 public:
  explicit GtkLoop(std::shared_ptr<ShellState> state) : state_(std::move(state)), loop_(g_main_loop_new(nullptr, FALSE)) {
    state_->loop = this;
  }
  ~GtkLoop() override {
    RemoveSource();
    g_main_loop_unref(loop_);
    state_->loop = nullptr;
  }

  void Run() override {
    if (terminated_) return;
    if (!source_) Arm(0);
    g_main_loop_run(loop_);
    RemoveSource();
  }
  void Terminate() override {
    terminated_ = true;
    RemoveSource();
    g_main_loop_quit(loop_);
  }
  bool Terminated() const override { return terminated_; }
  void WaitBeforeNextIdle(uint32_t ms) override { wait_ = ms; }

  // An event reached the program: idle events come again after a handler said done.
  void EventDelivered() {
    if (stopped_ && !terminated_ && !source_) Arm(0);
  }
  // The main window's activation changed. Focus taken by one of the program's own boxes
  // keeps the program active.
  void MainWindowActive(bool active) {
    bool now = active || state_->open_boxes > 0;
    if (now == active_) return;
    active_ = now;
    if (terminated_) return;
    std::function<void()> handler = now ? OnActivate : OnDeactivate;
    if (handler) run_guarded(handler);
    EventDelivered();
  }

 private:
  static gboolean OnSource(gpointer data) {
    auto* self = static_cast<GtkLoop*>(data);
    self->source_ = 0;
    self->Idle();
    return G_SOURCE_REMOVE;
  }

  void Idle() {
    if (terminated_) return;
    // A box runs its own loop; the game must not go on behind it. The box's close brings
    // the idle events back.
    if (state_->open_boxes > 0) {
      stopped_ = true;
      return;
    }
    bool done = true;
    wait_ = 0;
    if (std::function<void(bool&)> handler = OnIdle) {
      done = false;
      run_guarded([&] { handler(done); });
    }
    if (terminated_) return;
    stopped_ = done;
    if (!done && !source_) Arm(wait_);
  }

  void Arm(uint32_t ms) {
    GSource* s = g_timeout_source_new(ms);
    // Below input and redraws: a frame never holds back painting or events.
    g_source_set_priority(s, G_PRIORITY_DEFAULT_IDLE);
    g_source_set_callback(s, OnSource, this, nullptr);
    source_ = g_source_attach(s, nullptr);
    g_source_unref(s);
  }
  void RemoveSource() {
    if (source_) g_source_remove(source_);
    source_ = 0;
  }

  std::shared_ptr<ShellState> state_;
  GMainLoop* loop_;
  guint source_ = 0;
  uint32_t wait_ = 0;
  bool stopped_ = false;
  bool terminated_ = false;
  bool active_ = false;
};

// ---- The main window -----------------------------------------------------------------

class GtkForm : public FormWindow, public PresentWindow, public DrawTarget, public MenuObserver {
 public:
  explicit GtkForm(std::shared_ptr<ShellState> state) : state_(std::move(state)) {
    state_->form = this;
    store_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kPictureWidth, kPictureHeight);
  }
  ~GtkForm() override {
    if (settle_source_) g_source_remove(settle_source_);
    StopRepeatTimer();
    if (menu_) menu_->SetObserver(nullptr);
    if (window_) gtk_widget_destroy(window_);
    if (queued_) cairo_region_destroy(queued_);
    if (scaled_) cairo_surface_destroy(scaled_);
    if (movie_) cairo_surface_destroy(movie_);
    cairo_surface_destroy(store_);
    state_->form = nullptr;
  }

  GtkWindow* Widget() const { return window_ ? GTK_WINDOW(window_) : nullptr; }
  bool Delivering() const { return window_ && !Closed() && state_->open_boxes == 0; }
  // One of the program's message boxes takes the keyboard.
  void BoxOpening() { StopKeyRepeat(); }

  // ---- FormWindow
  void SetCaption(const std::string& caption) override {
    caption_ = cp932_to_utf8(caption);
    if (window_) gtk_window_set_title(GTK_WINDOW(window_), caption_.c_str());
  }
  void SetMenu(MenuItem* menu) override {
    if (menu == menu_) return;
    if (menu_) menu_->SetObserver(nullptr);
    menu_ = menu;
    if (menu_) {
      menu_->SetObserver(this);
      if (window_) BuildMenuBar();
    }
    UpdateMenuBarShown();
    UpdateGeometry();
  }
  void HandleNeeded() override {
    if (!window_) Create();
    if (gtk_widget_get_realized(window_)) return;
    gtk_widget_realize(window_);
    if (state_->cursor) gdk_window_set_cursor(gtk_widget_get_window(window_), state_->cursor);
  }
  void* Handle() override { return window_; }
  void SetClientSize(int32_t width, int32_t height) override {
    client_w_ = width;
    client_h_ = height;
    if (area_) gtk_widget_set_size_request(area_, width, height);
    UpdateGeometry();
  }
  void Show() override {
    HandleNeeded();
    if (auto show = Events.OnShow) run_guarded(show);
    gtk_widget_show(area_);
    gtk_widget_show(box_);
    UpdateGeometry();
    gtk_window_present(GTK_WINDOW(window_));
    if (state_->loop) state_->loop->EventDelivered();
  }
  bool Visible() const override { return window_ && gtk_widget_get_visible(window_); }
  void SetFullScreen(bool on) override {
    if (on == fullscreen_) return;
    HandleNeeded();
    fullscreen_ = on;
    UpdateMenuBarShown();
    GdkScreen* screen = gtk_widget_get_screen(window_);
    if (on) {
      // What the frame adds around the window, for the framed size after leaving.
      if (gtk_widget_get_realized(window_)) {
        GdkRectangle frame;
        gdk_window_get_frame_extents(gtk_widget_get_window(window_), &frame);
        int w = 0, h = 0;
        gtk_window_get_size(GTK_WINDOW(window_), &w, &h);
        frame_w_ = std::max(0, frame.width - w);
        frame_h_ = std::max(0, frame.height - h);
      }
      gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, nullptr, GdkWindowHints(0));
      wm_fullscreen_ = GDK_IS_X11_SCREEN(screen) &&
                       gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_WM_STATE_FULLSCREEN"));
      if (wm_fullscreen_) {
        gtk_window_fullscreen(GTK_WINDOW(window_));
      } else {
        // Without a window manager that honours the hint: undecorated over the monitor.
        GdkRectangle g = MonitorGeometry();
        gtk_window_set_decorated(GTK_WINDOW(window_), FALSE);
        gtk_window_move(GTK_WINDOW(window_), g.x, g.y);
        gtk_window_resize(GTK_WINDOW(window_), g.width, g.height);
      }
    } else {
      if (wm_fullscreen_)
        gtk_window_unfullscreen(GTK_WINDOW(window_));
      else
        gtk_window_set_decorated(GTK_WINDOW(window_), TRUE);
      UpdateGeometry();
    }
    InvalidateAll();
  }
  bool IsFullScreen() const override { return fullscreen_; }
  Rect BoundsRect() override {
    if (!window_ || !gtk_widget_get_realized(window_)) return {};
    GdkRectangle r;
    gdk_window_get_frame_extents(gtk_widget_get_window(window_), &r);
    if (!fullscreen_ && gtk_widget_get_visible(box_)) {
      // Framed, the window has its natural size, even while the server still shows the
      // full-screen size of a moment ago.
      GtkRequisition natural;
      gtk_widget_get_preferred_size(box_, nullptr, &natural);
      r.width = natural.width + frame_w_;
      r.height = natural.height + frame_h_;
    }
    return {r.x, r.y, r.x + r.width, r.y + r.height};
  }
  void SetPosition(int32_t left, int32_t top) override {
    HandleNeeded();
    gtk_window_move(GTK_WINDOW(window_), left, top);
  }
  DrawTarget& Canvas() override { return *this; }
  PresentWindow& Presentation() override { return *this; }
  void Flush() override { gdk_display_flush(gdk_display_get_default()); }

  // ---- PresentWindow
  void ClientOrigin(int32_t& x, int32_t& y) override {
    x = y = 0;
    if (!area_ || !gtk_widget_get_realized(area_)) return;
    gdk_window_get_origin(gtk_widget_get_window(area_), &x, &y);
    int scale = gtk_widget_get_scale_factor(area_);
    PicturePlacement p = Placement();
    x += p.placed.left / scale;
    y += p.placed.top / scale;
  }
  // The picture's size, in a window and full screen alike.
  void ClientSize(int32_t& width, int32_t& height) override {
    width = kPictureWidth;
    height = kPictureHeight;
  }
  Rect WindowRect() override { return BoundsRect(); }
  void SetPrimaryTarget(PresentSurface* target) override {
    primary_ = target;
    scaled_valid_ = false;
    InvalidateAll();
  }
  void Invalidate() override {
    presented_ = true;
    if (primary_) movie_valid_ = false;
    scaled_valid_ = false;
    InvalidateAll();
  }

  // ---- DrawTarget
  int Width() const override { return kPictureWidth; }
  int Height() const override { return kPictureHeight; }
  void CopyRect(const Surface& src, int sx, int sy, int dx, int dy, int w, int h) override {
    if (w <= 0 || h <= 0 || (src.bits_per_pixel != 24 && src.bits_per_pixel != 32)) return;
    cairo_surface_flush(store_);
    uint8_t* base = cairo_image_surface_get_data(store_);
    int stride = cairo_image_surface_get_stride(store_);
    int bpp = src.bits_per_pixel / 8;
    for (int row = 0; row < h; ++row) {
      const uint8_t* s = src.Row(sy + row) + size_t(sx) * bpp;
      auto* d = reinterpret_cast<uint32_t*>(base + intptr_t(dy + row) * stride) + dx;
      if (bpp == 3) {
        bgr24_to_xrgb32(s, d, w);
      } else {
        for (int i = 0; i < w; ++i, s += 4) d[i] = uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16;
      }
    }
    cairo_surface_mark_dirty_rectangle(store_, dx, dy, w, h);
    Rect r{dx, dy, dx + w, dy + h};
    AddDirty(r);
    if (!in_paint_) {
      presented_ = true;
      QueuePicture(r);
    }
  }

  // ---- MenuObserver
  void ItemChanged(MenuItem* item) override {
    auto it = widgets_.find(item);
    if (it == widgets_.end()) {
      // A new child: the bar is built again.
      if (window_ && menu_) BuildMenuBar();
      return;
    }
    SyncWidget(item, it->second);
  }

 protected:
  void AfterClose() override {
    StopKeyRepeat();
    if (window_) gtk_widget_hide(window_);
    if (state_->loop) state_->loop->Terminate();
  }
  void StartRepeatTimer(uint32_t ms) override {
    StopRepeatTimer();
    repeat_source_ = g_timeout_add(ms, OnRepeatTimer, this);
  }
  void StopRepeatTimer() override {
    if (repeat_source_) g_source_remove(repeat_source_);
    repeat_source_ = 0;
  }

 private:
  void Create() {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), caption_.c_str());
    gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
    // Resizable for GTK, which honours a full-screen size only for such windows; geometry
    // hints refuse user resizes while framed.
    gtk_window_set_resizable(GTK_WINDOW(window_), TRUE);
    box_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    menubar_ = gtk_menu_bar_new();
    area_ = gtk_drawing_area_new();
    gtk_widget_set_size_request(area_, client_w_, client_h_);
    gtk_widget_set_hexpand(area_, TRUE);
    gtk_widget_set_vexpand(area_, TRUE);
    gtk_box_pack_start(GTK_BOX(box_), menubar_, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box_), area_, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window_), box_);
    g_signal_connect(area_, "draw", G_CALLBACK(OnDraw), this);
    g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
    g_signal_connect(window_, "notify::is-active", G_CALLBACK(OnActiveChanged), this);
    // Discrete wheel steps only: selecting smooth scrolling would stop them.
    gtk_widget_add_events(area_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK | GDK_SCROLL_MASK);
    g_signal_connect(area_, "button-press-event", G_CALLBACK(OnButton), this);
    g_signal_connect(area_, "button-release-event", G_CALLBACK(OnButton), this);
    g_signal_connect(area_, "motion-notify-event", G_CALLBACK(OnMotion), this);
    g_signal_connect(area_, "scroll-event", G_CALLBACK(OnScroll), this);
    // Keys on the window itself, before GtkWindow's own handling (which runs last), as the
    // form sees every key before its controls.
    g_signal_connect(window_, "key-press-event", G_CALLBACK(OnKey), this);
    g_signal_connect(window_, "key-release-event", G_CALLBACK(OnKey), this);
    g_signal_connect(window_, "focus-out-event", G_CALLBACK(OnFocusOut), this);
    ReadKeyRepeatRate();
    queued_ = cairo_region_create();
    if (menu_) BuildMenuBar();
    UpdateMenuBarShown();
    UpdateGeometry();
  }

  GdkRectangle MonitorGeometry() {
    GdkRectangle g{0, 0, kPictureWidth, kPictureHeight};
    if (GdkMonitor* m = window_monitor(window_)) gdk_monitor_get_geometry(m, &g);
    return g;
  }

  // Framed: the window keeps exactly its natural size (the client area and the menu bar).
  void UpdateGeometry() {
    // Sizes are known once the contents are shown.
    if (!window_ || fullscreen_ || !gtk_widget_get_visible(box_)) return;
    GtkRequisition natural;
    gtk_widget_get_preferred_size(box_, nullptr, &natural);
    GdkGeometry g{};
    g.min_width = g.max_width = natural.width;
    g.min_height = g.max_height = natural.height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &g, GdkWindowHints(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
    gtk_window_resize(GTK_WINDOW(window_), natural.width, natural.height);
  }

  void UpdateMenuBarShown() {
    if (!menubar_) return;
    gtk_widget_set_visible(menubar_, menu_ != nullptr && !fullscreen_);
  }

  // ---- Menu mirror
  void BuildMenuBar() {
    widgets_.clear();
    GList* children = gtk_container_get_children(GTK_CONTAINER(menubar_));
    for (GList* c = children; c; c = c->next) gtk_widget_destroy(GTK_WIDGET(c->data));
    g_list_free(children);
    for (auto& child : menu_->Items()) gtk_menu_shell_append(GTK_MENU_SHELL(menubar_), BuildItem(child.get()));
  }

  GtkWidget* BuildItem(MenuItem* item) {
    GtkWidget* w;
    if (item->IsSeparator()) {
      w = gtk_separator_menu_item_new();
    } else if (item->ShowsCheck()) {
      w = gtk_check_menu_item_new_with_mnemonic("");
      if (item->RadioItem) gtk_check_menu_item_set_draw_as_radio(GTK_CHECK_MENU_ITEM(w), TRUE);
    } else {
      w = gtk_menu_item_new_with_mnemonic("");
    }
    widgets_[item] = w;
    if (!item->Items().empty()) {
      GtkWidget* sub = gtk_menu_new();
      for (auto& child : item->Items()) gtk_menu_shell_append(GTK_MENU_SHELL(sub), BuildItem(child.get()));
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(w), sub);
    } else if (!item->IsSeparator()) {
      g_object_set_data(G_OBJECT(w), "gk-item", item);
      // After GTK's own handler, which toggles a check item before this one runs.
      g_signal_connect_after(w, "activate", G_CALLBACK(OnMenuActivate), this);
    }
    SyncWidget(item, w);
    return w;
  }

  void SyncWidget(MenuItem* item, GtkWidget* w) {
    if (!item->IsSeparator()) gtk_menu_item_set_label(GTK_MENU_ITEM(w), menu_mnemonic_label(item->Caption()).c_str());
    gtk_menu_item_set_use_underline(GTK_MENU_ITEM(w), TRUE);
    gtk_widget_set_sensitive(w, item->Enabled());
    gtk_widget_set_visible(w, item->Visible());
    if (GTK_IS_CHECK_MENU_ITEM(w)) SetActive(w, item->Checked());
  }

  // A check item's state set from code. GTK changes it by activating the item, which would
  // look like the user's choice: the activation that this raises is not reported, so that a
  // mark set from code runs no handler (and a handler that inverts its own mark does not
  // run again and again).
  void SetActive(GtkWidget* w, bool on) {
    bool was = syncing_;
    syncing_ = true;
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(w), on);
    syncing_ = was;
  }

  static void OnMenuActivate(GtkMenuItem* widget, gpointer data) {
    auto* self = static_cast<GtkForm*>(data);
    if (self->syncing_) return;
    auto* item = static_cast<MenuItem*>(g_object_get_data(G_OBJECT(widget), "gk-item"));
    if (!item) return;
    // The model owns the check mark: GTK's toggle is undone before the handler decides.
    if (GTK_IS_CHECK_MENU_ITEM(widget)) self->SetActive(GTK_WIDGET(widget), item->Checked());
    if (!self->Delivering()) return;
    run_guarded([&] { item->Click(); });
    if (self->state_->loop) self->state_->loop->EventDelivered();
  }

  // ---- Drawing
  PicturePlacement Placement() const {
    int scale = area_ ? gtk_widget_get_scale_factor(area_) : 1;
    int w = area_ ? gtk_widget_get_allocated_width(area_) : kPictureWidth;
    int h = area_ ? gtk_widget_get_allocated_height(area_) : kPictureHeight;
    return PicturePlacement::Fit(kPictureWidth, kPictureHeight, w * scale, h * scale);
  }

  void AddDirty(const Rect& r) {
    if (dirty_.Width() <= 0 || dirty_.Height() <= 0) {
      dirty_ = r;
      return;
    }
    dirty_ = {std::min(dirty_.left, r.left), std::min(dirty_.top, r.top), std::max(dirty_.right, r.right),
              std::max(dirty_.bottom, r.bottom)};
  }

  // Queues the area that shows picture rectangle r, in widget coordinates rounded outwards.
  void QueuePicture(const Rect& r) {
    if (!area_ || !gtk_widget_get_realized(area_)) return;
    int scale = gtk_widget_get_scale_factor(area_);
    Rect a = Placement().ToArea(r);
    if (a.Width() <= 0 || a.Height() <= 0) return;
    cairo_rectangle_int_t q{a.left / scale, a.top / scale, (a.right + scale - 1) / scale - a.left / scale,
                            (a.bottom + scale - 1) / scale - a.top / scale};
    cairo_region_union_rectangle(queued_, &q);
    gtk_widget_queue_draw_area(area_, q.x, q.y, q.width, q.height);
  }

  void InvalidateAll() {
    dirty_ = {0, 0, kPictureWidth, kPictureHeight};
    if (!area_ || !gtk_widget_get_realized(area_)) return;
    cairo_rectangle_int_t all{0, 0, gtk_widget_get_allocated_width(area_), gtk_widget_get_allocated_height(area_)};
    cairo_region_union_rectangle(queued_, &all);
    gtk_widget_queue_draw(area_);
  }

  // True when every clip rectangle of the draw is one the program queued itself.
  bool OwnRedraw(cairo_t* cr) {
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
    bool own = list->status == CAIRO_STATUS_SUCCESS;
    for (int i = 0; own && i < list->num_rectangles; ++i) {
      const cairo_rectangle_t& c = list->rectangles[i];
      cairo_rectangle_int_t r{int(c.x), int(c.y), int(c.width + (c.x - int(c.x)) + 0.999), int(c.height + (c.y - int(c.y)) + 0.999)};
      own = cairo_region_contains_rectangle(queued_, &r) == CAIRO_REGION_OVERLAP_IN;
    }
    cairo_rectangle_list_destroy(list);
    return own;
  }

  // The picture the window shows: the movie's target while one is set, else the store.
  cairo_surface_t* Source() {
    if (!primary_) return store_;
    if (!movie_) movie_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kPictureWidth, kPictureHeight);
    if (!movie_valid_) {
      cairo_surface_flush(movie_);
      uint8_t* base = cairo_image_surface_get_data(movie_);
      int stride = cairo_image_surface_get_stride(movie_);
      int w = std::min(primary_->Width(), kPictureWidth), h = std::min(primary_->Height(), kPictureHeight);
      for (int y = 0; y < h; ++y) bgr24_to_xrgb32(primary_->Row(y), reinterpret_cast<uint32_t*>(base + intptr_t(y) * stride), w);
      cairo_surface_mark_dirty(movie_);
      movie_valid_ = true;
    }
    return movie_;
  }

  void Paint(cairo_t* cr) {
    const bool logging = frame_log_on();
    const uint64_t start = logging ? monotonic_us() : 0;
    if (!OwnRedraw(cr)) {
      // Shown or uncovered: the owner copies its whole picture first.
      if (auto paint = Events.OnPaint) {
        in_paint_ = true;
        run_guarded(paint);
        in_paint_ = false;
      }
    }
    cairo_region_destroy(queued_);
    queued_ = cairo_region_create();

    int scale = gtk_widget_get_scale_factor(area_);
    PicturePlacement p = Placement();
    cairo_save(cr);
    // Device pixels from here on, so that the picture lands on whole pixels.
    cairo_scale(cr, 1.0 / scale, 1.0 / scale);
    // Black only beside the picture, which covers the rest.
    cairo_set_source_rgb(cr, 0, 0, 0);
    const Rect& r = p.placed;
    cairo_rectangle(cr, 0, 0, p.area_width, r.top);
    cairo_rectangle(cr, 0, r.bottom, p.area_width, p.area_height - r.bottom);
    cairo_rectangle(cr, 0, r.top, r.left, r.Height());
    cairo_rectangle(cr, r.right, r.top, p.area_width - r.right, r.Height());
    cairo_fill(cr);
    cairo_surface_t* source = Source();
    if (p.Scaled()) {
      int w = p.placed.Width(), h = p.placed.Height();
      if (!scaled_ || cairo_image_surface_get_width(scaled_) != w || cairo_image_surface_get_height(scaled_) != h ||
          scaled_from_ != source) {
        if (scaled_) cairo_surface_destroy(scaled_);
        scaled_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        scaled_from_ = source;
        scaled_valid_ = false;
      }
      Rect region = scaled_valid_ ? p.ToArea(dirty_) : p.placed;
      region = {region.left - p.placed.left, region.top - p.placed.top, region.right - p.placed.left,
                region.bottom - p.placed.top};
      if (region.Width() > 0 && region.Height() > 0) {
        cairo_surface_flush(source);
        cairo_surface_flush(scaled_);
        scaler_.Scale(reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(source)), kPictureWidth,
                      kPictureHeight, cairo_image_surface_get_stride(source),
                      reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(scaled_)), w, h,
                      cairo_image_surface_get_stride(scaled_), region);
        cairo_surface_mark_dirty_rectangle(scaled_, region.left, region.top, region.Width(), region.Height());
      }
      scaled_valid_ = true;
      cairo_set_source_surface(cr, scaled_, p.placed.left, p.placed.top);
    } else {
      cairo_set_source_surface(cr, source, p.placed.left, p.placed.top);
    }
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, p.placed.left, p.placed.top, p.placed.Width(), p.placed.Height());
    cairo_fill(cr);
    cairo_restore(cr);
    dirty_ = {};
    if (logging) frame_log("paint", monotonic_us() - start, p.area_width, p.area_height);
    // The first paint of a picture the game presented (not the blank store of the first show).
    if (presented_) first_frame_stamp();
  }

  static gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
    auto* self = static_cast<GtkForm*>(data);
    run_guarded([&] { self->Paint(cr); });
    return TRUE;
  }

  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<GtkForm*>(data);
    // The window is closed only through Close; a request while a box is open waits for
    // none (the box is modal), and one after the close is moot.
    if (self->Delivering()) {
      run_guarded([&] { self->Close(); });
      if (self->state_->loop) self->state_->loop->EventDelivered();
    }
    return TRUE;
  }

  // ---- Input
  // The X server's own repeat delay and interval; the defaults when they cannot be read.
  void ReadKeyRepeatRate() {
    GdkDisplay* display = gtk_widget_get_display(window_);
    if (!GDK_IS_X11_DISPLAY(display)) return;
    unsigned delay = 0, interval = 0;
    if (XkbGetAutoRepeatRate(GDK_DISPLAY_XDISPLAY(display), XkbUseCoreKbd, &delay, &interval))
      SetKeyRepeatRate(delay, interval);
  }

  // A point of the drawing area in picture pixels: the letterbox taken off and the scale
  // undone. A pointer held outside the picture gives coordinates outside it.
  void AreaToPicture(double x, double y, int32_t& px, int32_t& py) const {
    int scale = gtk_widget_get_scale_factor(area_);
    PicturePlacement p = Placement();
    int32_t w = std::max(p.placed.Width(), 1), h = std::max(p.placed.Height(), 1);
    px = int32_t(std::floor((x * scale - p.placed.left) * kPictureWidth / w));
    py = int32_t(std::floor((y * scale - p.placed.top) * kPictureHeight / h));
  }

  // Runs a delivery to the owner's handlers, when the window takes input now.
  template <class F>
  void Deliver(F&& f) {
    if (!Delivering()) return;
    run_guarded(f);
    if (state_->loop) state_->loop->EventDelivered();
  }

  static gboolean OnButton(GtkWidget*, GdkEventButton* e, gpointer data) {
    auto* self = static_cast<GtkForm*>(data);
    // A double or triple click comes as presses of its own as well: the extra events go.
    if (e->type != GDK_BUTTON_PRESS && e->type != GDK_BUTTON_RELEASE) return TRUE;
    MouseButton button;
    if (!mouse_button_of(e->button, button)) return FALSE;
    bool press = e->type == GDK_BUTTON_PRESS;
    ShiftState shift = button_shift_of(e->state, button, press);
    int32_t x, y;
    self->AreaToPicture(e->x, e->y, x, y);
    self->Deliver([&] {
      if (auto handler = press ? self->Events.OnMouseDown : self->Events.OnMouseUp) handler(button, shift, x, y);
    });
    return TRUE;
  }

  static gboolean OnMotion(GtkWidget*, GdkEventMotion* e, gpointer data) {
    auto* self = static_cast<GtkForm*>(data);
    int32_t x, y;
    self->AreaToPicture(e->x, e->y, x, y);
    ShiftState shift = shift_of(e->state);
    self->Deliver([&] {
      if (auto handler = self->Events.OnMouseMove) handler(shift, x, y);
    });
    return TRUE;
  }

  static gboolean OnScroll(GtkWidget*, GdkEventScroll* e, gpointer data) {
    auto* self = static_cast<GtkForm*>(data);
    if (e->direction != GDK_SCROLL_UP && e->direction != GDK_SCROLL_DOWN) return FALSE;
    int32_t x, y;
    self->AreaToPicture(e->x, e->y, x, y);
    ShiftState shift = shift_of(e->state);
    int32_t delta = e->direction == GDK_SCROLL_UP ? kWheelDelta : -kWheelDelta;
    self->Deliver([&] { self->WheelStep(delta, shift, x, y); });
    return TRUE;
  }

  uint16_t KeyOf(const GdkEventKey* e) const {
    if (uint16_t key = virtual_key_of(e->keyval)) return key;
    // A shifted symbol ('!' on the key of 1) is its key's own symbol.
    guint plain = 0;
    GdkKeymap* keymap = gdk_keymap_get_for_display(gtk_widget_get_display(window_));
    if (gdk_keymap_translate_keyboard_state(keymap, e->hardware_keycode, GdkModifierType(e->state & ~GDK_SHIFT_MASK),
                                            e->group, &plain, nullptr, nullptr, nullptr))
      return virtual_key_of(plain);
    return 0;
  }

  static gboolean OnKey(GtkWidget*, GdkEventKey* e, gpointer data) {
    auto* self = static_cast<GtkForm*>(data);
    bool press = e->type == GDK_KEY_PRESS;
    uint16_t key = self->KeyOf(e);
    if (key == 0) {
      // No code for it, but it is the last key pressed all the same.
      if (press) self->StopKeyRepeat();
    } else {
      ShiftState shift = key_shift_of(e->state, key, press);
      self->Deliver([&] {
        if (press)
          self->KeyPressed(key, shift);
        else
          self->KeyReleased(key, shift);
      });
    }
    // Every key goes on to GTK: Alt+Enter is the program's, the menu bar's mnemonics and
    // F10 are the toolkit's.
    return FALSE;
  }

  static gboolean OnRepeatTimer(gpointer data) {
    auto* self = static_cast<GtkForm*>(data);
    self->repeat_source_ = 0;
    if (self->Delivering())
      self->Deliver([&] { self->KeyRepeatElapsed(); });
    else
      self->StopKeyRepeat();
    return G_SOURCE_REMOVE;
  }

  static gboolean OnFocusOut(GtkWidget*, GdkEventFocus*, gpointer data) {
    // The release of a held key goes elsewhere now.
    static_cast<GtkForm*>(data)->StopKeyRepeat();
    return FALSE;
  }

  // Focus changes come in bursts (a box closing hands the focus back through the root
  // window): the activation counts once it has settled.
  static void OnActiveChanged(GObject*, GParamSpec*, gpointer data) {
    auto* self = static_cast<GtkForm*>(data);
    if (self->Closed() || self->settle_source_) return;
    self->settle_source_ = g_timeout_add(kFocusSettleMs, OnFocusSettled, self);
  }

  static gboolean OnFocusSettled(gpointer data) {
    auto* self = static_cast<GtkForm*>(data);
    self->settle_source_ = 0;
    if (self->Closed()) return G_SOURCE_REMOVE;
    bool active = gtk_window_is_active(GTK_WINDOW(self->window_));
    if (!active) self->StopKeyRepeat();
    if (active != self->was_active_) {
      self->was_active_ = active;
      if (!active && self->state_->open_boxes == 0) {
        if (auto deactivate = self->Events.OnDeactivate) run_guarded(deactivate);
      }
    }
    if (self->state_->loop) self->state_->loop->MainWindowActive(active);
    return G_SOURCE_REMOVE;
  }

  std::shared_ptr<ShellState> state_;
  GtkWidget* window_ = nullptr;
  GtkWidget* box_ = nullptr;
  GtkWidget* menubar_ = nullptr;
  GtkWidget* area_ = nullptr;
  std::string caption_;
  MenuItem* menu_ = nullptr;
  std::map<MenuItem*, GtkWidget*> widgets_;
  bool syncing_ = false;  // a check item's state is being set from code
  int32_t client_w_ = kPictureWidth, client_h_ = kPictureHeight;
  bool fullscreen_ = false;
  bool wm_fullscreen_ = false;
  int frame_w_ = 0, frame_h_ = 0;  // the window manager's frame around the framed window

  cairo_surface_t* store_ = nullptr;    // the picture, as copied in
  cairo_surface_t* movie_ = nullptr;    // the movie's target, converted
  bool movie_valid_ = false;
  PresentSurface* primary_ = nullptr;
  cairo_surface_t* scaled_ = nullptr;   // the source scaled to the placed size
  cairo_surface_t* scaled_from_ = nullptr;
  bool scaled_valid_ = false;
  BilinearScaler scaler_;
  Rect dirty_;                          // picture pixels changed since the last paint
  cairo_region_t* queued_ = nullptr;    // widget area the program queued since the last paint
  bool in_paint_ = false;
  bool presented_ = false;  // the game has presented a picture of its own
  guint settle_source_ = 0;
  bool was_active_ = false;
  guint repeat_source_ = 0;             // the held Ctrl key's repeat timer
};

// ---- The desktop ---------------------------------------------------------------------

class GtkDesktop : public Desktop {
 public:
  explicit GtkDesktop(std::shared_ptr<ShellState> state) : state_(std::move(state)) {}
  ~GtkDesktop() override {
    if (state_->cursor) g_object_unref(state_->cursor);
    state_->cursor = nullptr;
  }

  bool TestMode(int32_t width, int32_t height) override {
    int32_t w = 0, h = 0;
    MonitorSize(w, h);
    return width > 0 && height > 0 && w > 0 && h > 0;
  }
  void MonitorOrigin(int32_t& left, int32_t& top) override {
    const GdkRectangle g = Geometry();
    left = g.x;
    top = g.y;
  }
  void SetCursor(PointerShape shape) override {
    GtkWindow* window = state_->form ? state_->form->Widget() : nullptr;
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return;
    if (state_->cursor) g_object_unref(state_->cursor);
    state_->cursor = gdk_cursor_new_from_name(display, shape == PointerShape::HourGlass ? "wait" : "default");
    if (window && gtk_widget_get_realized(GTK_WIDGET(window)))
      gdk_window_set_cursor(gtk_widget_get_window(GTK_WIDGET(window)), state_->cursor);
  }

 protected:
  void MonitorSize(int32_t& width, int32_t& height) override {
    const GdkRectangle g = Geometry();
    width = g.width;
    height = g.height;
  }

 private:
  // The window's monitor; all zeros without one.
  GdkRectangle Geometry() {
    GdkRectangle g{0, 0, 0, 0};
    GtkWindow* window = state_->form ? state_->form->Widget() : nullptr;
    if (GdkMonitor* m = window_monitor(window ? GTK_WIDGET(window) : nullptr)) gdk_monitor_get_geometry(m, &g);
    return g;
  }

  std::shared_ptr<ShellState> state_;
};

// ---- Message boxes -------------------------------------------------------------------

class GtkBoxes : public MessageBoxes {
 public:
  explicit GtkBoxes(std::shared_ptr<ShellState> state) : state_(std::move(state)) {}

  MessageBoxResult Show(const std::string& text, const std::string& caption, MessageBoxKind kind) override {
    GtkWindow* parent = state_->form ? state_->form->Widget() : nullptr;
    if (parent && !gtk_widget_get_visible(GTK_WIDGET(parent))) parent = nullptr;
    std::string body = cp932_to_utf8(text);
    GtkWidget* d = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, kind == MessageBoxKind::YesNo ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
                                          GTK_BUTTONS_NONE, "%s", body.c_str());
    gtk_window_set_title(GTK_WINDOW(d), cp932_to_utf8(caption).c_str());
    if (!parent) gtk_window_set_position(GTK_WINDOW(d), GTK_WIN_POS_CENTER);
    switch (kind) {
      case MessageBoxKind::Ok:
        gtk_dialog_add_button(GTK_DIALOG(d), "OK", GTK_RESPONSE_OK);
        break;
      case MessageBoxKind::OkCancel:
        gtk_dialog_add_button(GTK_DIALOG(d), "OK", GTK_RESPONSE_OK);
        gtk_dialog_add_button(GTK_DIALOG(d), cp932_to_utf8("キャンセル").c_str(), GTK_RESPONSE_CANCEL);
        break;
      case MessageBoxKind::YesNo:
        gtk_dialog_add_button(GTK_DIALOG(d), cp932_to_utf8("はい(_Y)").c_str(), GTK_RESPONSE_YES);
        gtk_dialog_add_button(GTK_DIALOG(d), cp932_to_utf8("いいえ(_N)").c_str(), GTK_RESPONSE_NO);
        // No Escape and no close button: only the two answers end the question.
        gtk_window_set_deletable(GTK_WINDOW(d), FALSE);
        g_signal_connect(d, "key-press-event", G_CALLBACK(OnYesNoKey), nullptr);
        break;
    }
    // The first button is the default, so that Return answers it.
    int first = kind == MessageBoxKind::YesNo ? GTK_RESPONSE_YES : GTK_RESPONSE_OK;
    gtk_dialog_set_default_response(GTK_DIALOG(d), first);
    if (GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(d), first)) gtk_widget_grab_focus(button);
    if (state_->form) state_->form->BoxOpening();
    ++state_->open_boxes;
    gtk_window_present(GTK_WINDOW(d));
    int response;
    do {
      response = gtk_dialog_run(GTK_DIALOG(d));
    } while (kind == MessageBoxKind::YesNo && response != GTK_RESPONSE_YES && response != GTK_RESPONSE_NO);
    gtk_widget_destroy(d);
    --state_->open_boxes;
    // The focus goes back to the window under the box, as a window manager hands it back.
    if (parent) gtk_window_present(parent);
    if (state_->loop) state_->loop->EventDelivered();
    switch (response) {
      case GTK_RESPONSE_YES:
        return MessageBoxResult::Yes;
      case GTK_RESPONSE_NO:
        return MessageBoxResult::No;
      case GTK_RESPONSE_OK:
        return MessageBoxResult::Ok;
      default:
        // Escape and the close button.
        return kind == MessageBoxKind::OkCancel ? MessageBoxResult::Cancel : MessageBoxResult::Ok;
    }
  }

 private:
  static gboolean OnYesNoKey(GtkWidget*, GdkEventKey* event, gpointer) { return event->keyval == GDK_KEY_Escape; }

  std::shared_ptr<ShellState> state_;
};

}  // namespace

bool gtk_shell_init(int& argc, char**& argv) {
  // The window is drawn with cairo image surfaces only: GDK's probe for OpenGL visuals at
  // start-up would load the GL stack (on a machine without a GPU driver, a software
  // renderer and LLVM) for nothing. A setting of the user's own is kept.
  const char* gl = g_getenv("GDK_GL");
  if (!gl || !*gl) g_setenv("GDK_GL", "disable", TRUE);
  return gtk_init_check(&argc, &argv);
}

GtkShell::GtkShell() = default;
GtkShell::~GtkShell() = default;
GtkShell::GtkShell(GtkShell&&) noexcept = default;
GtkShell& GtkShell::operator=(GtkShell&&) noexcept = default;

GtkShell create_gtk_shell() {
  auto state = std::make_shared<ShellState>();
  GtkShell shell;
  shell.application = std::make_unique<GtkLoop>(state);
  shell.window = std::make_unique<GtkForm>(state);
  shell.desktop = std::make_unique<GtkDesktop>(state);
  shell.message_boxes = std::make_unique<GtkBoxes>(state);
  return shell;
}

}  // namespace platform
