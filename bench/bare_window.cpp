// The anchor of the start-up, memory and idle benchmarks: a bare GTK window of the game's
// size, a program that links GTK alone. Its first draw writes "first-frame <microseconds>" (the
// monotonic clock) on stderr, as the game does when GKESO_FIRST_FRAME_STAMP is set; then it
// sleeps in its main loop until it is closed or killed.
#include <gtk/gtk.h>
#include <time.h>

#include <cstdio>

namespace {

gboolean on_draw(GtkWidget*, cairo_t* cr, gpointer) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  static bool stamped = false;
  if (!stamped) {
    stamped = true;
    timespec t;
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    std::fprintf(stderr, "first-frame %lld\n", static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000);
  }
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) return 2;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare window");
  GtkWidget* area = gtk_drawing_area_new();
  gtk_widget_set_size_request(area, 800, 600);
  gtk_container_add(GTK_CONTAINER(window), area);
  g_signal_connect(area, "draw", G_CALLBACK(on_draw), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
