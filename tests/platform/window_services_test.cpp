// The services behind the main window that need no display: the menu model, the close
// sequence, the single-instance lock, the registry's key file and the mounted discs.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/cp932.h"
#include "platform/file.h"
#include "platform/instance_lock.h"
#include "platform/menu_item.h"
#include "platform/optical_drives.h"
#include "platform/registry.h"
#include "platform/message_box.h"
#include "platform/testing/fake_form_window.h"
#include "platform/testing/recording_message_boxes.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::MenuItem;

// Sets an environment variable (or unsets it, for null) for the lifetime of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_)
      ::setenv(name_, old_.c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

// Captions (CP932) to the labels the menu widgets show (UTF-8, "_" before the mnemonic).
TEST(MenuItem, MnemonicLabels) {
  struct Case {
    const char* caption;
    std::string label;
  } cases[] = {
      {"ﾌｧｲﾙ(&F)", platform::cp932_to_utf8("ﾌｧｲﾙ") + "(_F)"},
      {"ﾉｰｳｪｲﾄ(N)", platform::cp932_to_utf8("ﾉｰｳｪｲﾄ(N)")},
      {"A&&B", "A&B"},
      {"snake_case", "snake__case"},
      {"&", ""},
      // The second byte of "ダ" is 0x5F, the byte of "_": it is no marker.
      {"ダイアログ(&D)", platform::cp932_to_utf8("ダイアログ") + "(_D)"},
      {"--空--", platform::cp932_to_utf8("--空--")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    EXPECT_EQ(platform::menu_mnemonic_label(c.caption), c.label);
  }
}

struct ChangeLog : platform::MenuObserver {
  void ItemChanged(MenuItem* item) override { changed.push_back(item->Name); }
  std::vector<std::string> changed;
};

// A radio item's check clears the others of its group and parent only; a click leaves the
// check to its handler; every change reaches the observer of the tree.
TEST(MenuItem, ChecksAndClicks) {
  MenuItem root("root");
  ChangeLog log;
  root.SetObserver(&log);
  MenuItem* group = root.Add("group", "g");
  MenuItem* a = group->Add("a", "A");
  MenuItem* b = group->Add("b", "B");
  MenuItem* other_group = group->Add("c", "C");
  MenuItem* plain = group->Add("plain", "P");
  MenuItem* elsewhere = root.Add("elsewhere", "E");
  for (MenuItem* r : {a, b, other_group, elsewhere}) r->RadioItem = true;
  other_group->GroupIndex = 1;
  plain->CheckItem = true;
  for (MenuItem* m : {a, other_group, plain, elsewhere}) m->SetChecked(true);
  log.changed.clear();
  b->SetChecked(true);
  EXPECT_FALSE(a->Checked());
  EXPECT_TRUE(b->Checked());
  EXPECT_TRUE(other_group->Checked());
  EXPECT_TRUE(plain->Checked());
  EXPECT_TRUE(elsewhere->Checked());
  EXPECT_EQ(log.changed, (std::vector<std::string>{"a", "b"}));
  // Setting what is already set changes nothing.
  log.changed.clear();
  b->SetChecked(true);
  b->SetEnabled(true);
  EXPECT_TRUE(log.changed.empty());
  // A click fires the handler and nothing else; the handler may replace itself.
  int clicks = 0;
  a->OnClick = [&](MenuItem* sender) {
    EXPECT_EQ(sender, a);
    ++clicks;
    a->OnClick = nullptr;
  };
  a->Click();
  a->Click();
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(a->Checked());
  EXPECT_EQ(root.Find("plain"), plain);
  EXPECT_EQ(root.Find("nothing"), nullptr);
}

// Close runs the close query, then the close event, then ends the loop, once.
TEST(FormWindow, CloseSequence) {
  struct Case {
    const char* name;
    bool can_close;
    platform::CloseAction action;
    std::vector<std::string> events;
    bool closed;
  } cases[] = {
      {"closes", true, platform::CloseAction::Hide, {"query", "close"}, true},
      {"the query refuses", false, platform::CloseAction::Hide, {"query"}, false},
      {"the close event keeps the window", true, platform::CloseAction::None, {"query", "close"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::FakeApplication app;
    platform::FakeFormWindow window(&app);
    std::vector<std::string> events;
    window.Events.OnCloseQuery = [&](bool& can) {
      events.push_back("query");
      window.Close();  // a second request while the first one asks is the same request
      can = c.can_close;
    };
    window.Events.OnClose = [&](platform::CloseAction& a) {
      events.push_back("close");
      a = c.action;
    };
    window.Close();
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(window.Closed(), c.closed);
    EXPECT_EQ(window.after_close, c.closed ? 1 : 0);
    EXPECT_EQ(app.terminated, c.closed);
    window.Close();
    EXPECT_EQ(window.after_close, c.closed ? 1 : 0);
  }
}

// An exception that escapes a handler is shown in an OK box with the application's title,
// and goes no further; the code after it runs on.
TEST(Application, ExceptionBox) {
  platform::RecordingMessageBoxes boxes;
  platform::ScopedMessageBoxes installed(&boxes);
  platform::set_application_title("Title");
  bool after = false;
  platform::run_guarded([] { throw std::runtime_error("out of luck"); });
  platform::run_guarded([] { throw 42; });
  platform::run_guarded([&] { after = true; });
  EXPECT_TRUE(after);
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[0].text, "out of luck");
  EXPECT_EQ(boxes.shown[0].caption, "Title");
  EXPECT_EQ(boxes.shown[0].kind, platform::MessageBoxKind::Ok);
  EXPECT_EQ(boxes.shown[1].text, "unknown exception");
  platform::set_application_title("");
}

TEST(InstanceLock, OneHolderAtATime) {
  testing_support::TempDir runtime;
  ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().c_str());
  platform::InstanceLock first, second;
  EXPECT_EQ(first.Acquire("gk-test"), platform::InstanceLockResult::Acquired);
  EXPECT_EQ(first.Path(), runtime.File("gk-test.lock"));
  EXPECT_EQ(second.Acquire("gk-test"), platform::InstanceLockResult::HeldElsewhere);
  first.Release();
  EXPECT_EQ(second.Acquire("gk-test"), platform::InstanceLockResult::Acquired);
  // The file stays, with no rights for others.
  struct stat st;
  ASSERT_EQ(::stat(runtime.File("gk-test.lock").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(InstanceLock, WhereTheLockLies) {
  testing_support::TempDir tmp;
  {
    // Without a runtime directory: the temporary directory, the user id in the name.
    ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    ScopedEnv tmpdir("TMPDIR", tmp.path().c_str());
    platform::InstanceLock lock;
    EXPECT_EQ(lock.Acquire("gk-test"), platform::InstanceLockResult::Acquired);
    EXPECT_EQ(lock.Path(), tmp.File("gk-test-" + std::to_string(::getuid()) + ".lock"));
  }
  {
    // A lock file that cannot be created, even by root; a link is not followed.
    ScopedEnv runtime("XDG_RUNTIME_DIR", "/dev/null/x");
    platform::InstanceLock lock;
    EXPECT_EQ(lock.Acquire("gk-test"), platform::InstanceLockResult::CannotCreate);
  }
  {
    ScopedEnv runtime("XDG_RUNTIME_DIR", tmp.path().c_str());
    ASSERT_EQ(::symlink(tmp.File("elsewhere").c_str(), tmp.File("linked.lock").c_str()), 0);
    platform::InstanceLock lock;
    EXPECT_EQ(lock.Acquire("linked"), platform::InstanceLockResult::CannotCreate);
    EXPECT_FALSE(platform::file_exists(tmp.File("elsewhere")));
  }
}

// "Software\Maker\Game" is the key file Maker/Game.ini of the configuration directory.
TEST(Registry, ReadsTheKeyFile) {
  testing_support::TempDir config;
  ScopedEnv env("XDG_CONFIG_HOME", config.path().c_str());
  platform::RegIniFile key("Software\\Tesmo\\KESO");
  EXPECT_EQ(key.FilePath(), config.File("Tesmo/KESO.ini"));
  EXPECT_EQ(key.ReadString("KESO_zizid", "InstPath", "none"), "none");
  ASSERT_EQ(::mkdir(config.File("Tesmo").c_str(), 0755), 0);
  std::string dir = "/games/\xE4\xBD\x93\xE9\xA8\x93 x";  // "/games/体験 x"
  std::string text = "# written by the installer\n[Other]\nInstPath=/wrong\n[KESO_zizid]\nInstPath=" + dir + "\n";
  ASSERT_TRUE(platform::write_whole_file(config.File("Tesmo/KESO.ini"), text.data(), text.size()));
  EXPECT_EQ(key.ReadString("KESO_zizid", "InstPath", ""), dir);
  EXPECT_EQ(key.ReadString("KESO_zizid", "Missing", "d"), "d");
  EXPECT_EQ(key.ReadString("Absent", "InstPath", "d"), "d");
  // A file that is not a key file gives the default.
  ASSERT_TRUE(platform::write_whole_file(config.File("Tesmo/KESO.ini"), "[broken", 7));
  EXPECT_EQ(key.ReadString("KESO_zizid", "InstPath", "d"), "d");
}

// Optical discs of the mount table, in the order of their mount points, unescaped.
TEST(OpticalDrives, FromTheMountTable) {
  const char table[] =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n"
      "40 22 11:0 / /media/user/GAME\\040DISC\\0401 ro,nosuid shared:300 - iso9660 /dev/sr0 ro\n"
      "41 22 11:1 / /media/dvd ro shared:301 master:2 - udf /dev/sr1 ro\n"
      "42 22 0:50 / /mnt/iso ro - fuse.iso9660 img ro\n"
      "43 22 11:2 / /media/a\\134b ro - iso9660 /dev/sr2 ro\n"
      "malformed line without separator iso9660\n"
      "44 22 0:51 / /x - \n"
      "45 22 0:52 / /tmp rw - tmpfs tmpfs rw";
  EXPECT_EQ(platform::optical_mount_points(table),
            (std::vector<std::string>{"/media/a\\b", "/media/dvd", "/media/user/GAME DISC 1"}));
  EXPECT_TRUE(platform::optical_mount_points("").empty());
  // The process's own table reads as text.
  EXPECT_NE(platform::read_mountinfo().find(" - "), std::string::npos);
}

}  // namespace
