/*
 * Picks the source of movie streams: the installed system if there is one, otherwise a shared
 * module opened with dlopen and asked for its system through one entry function. A load runs
 * either on a thread started ahead of time or on the thread of the first Create, which waits for a
 * running loader. The outcome, failure included, is kept until a new path is set, so a failed load
 * is not tried again and callers then get streams whose steps fail.
 */
#include "platform/movie_stream.h"

#include <dlfcn.h>

#include <mutex>
#include <thread>

#include "platform/file.h"
#include "platform/log.h"

namespace platform {

namespace {

constexpr const char* kModuleName = "gkeso_movie.so";
constexpr const char* kModuleEntry = "gkeso_movie_stream_system";

// What a stream is when the module is missing: every step fails, so the caller plays no
// movie, as for a file it cannot open.
class UnavailableMovieStream : public MovieStream {
 public:
  bool Initialize() override { return false; }
  bool AddVideo(Presenter*) override { return false; }
  bool AddAudio() override { return false; }
  bool OpenFile(const std::string&) override { return false; }
  bool FindVideoStream() override { return false; }
  bool OpenVideoDecoder() override { return false; }
  bool CreateSample() override { return false; }
  PresentSurface* SampleSurface(Rect&) override { return nullptr; }
  bool SeekToStart() override { return false; }
  bool Run() override { return false; }
  void Stop() override {}
  SampleUpdate Update() override { return SampleUpdate::Failed; }
};

class ModuleMovieStreamSystem : public MovieStreamSystem {
 public:
  // Destroying a std::thread that is still joinable ends the program, so a preload that no Create
  // has waited for is joined here.
  ~ModuleMovieStreamSystem() override {
    if (loader_.joinable()) loader_.join();
  }

  std::unique_ptr<MovieStream> Create() override {
    MovieStreamSystem* system = Loaded();
    if (!system) return std::make_unique<UnavailableMovieStream>();
    return system->Create();
  }

  // The thread loads without the mutex and takes it only to store the result, so this call returns
  // at once. tried_ is set together with system_, under the same lock.
  void Preload() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (tried_ || loader_.joinable()) return;
    loader_ = std::thread([this] {
      MovieStreamSystem* system = Load(path_);
      std::lock_guard<std::mutex> done(mutex_);
      system_ = system;
      tried_ = true;
    });
  }

  // The wait comes first because the loader reads path_ without the mutex, and would otherwise
  // store the old path's result over the reset below.
  void SetPath(const std::string& path) {
    Join();
    std::lock_guard<std::mutex> lock(mutex_);
    path_ = path;
    tried_ = false;
    system_ = nullptr;
  }

 private:
  // The thread is moved out under the lock but joined outside it: the loader takes the same mutex
  // to store its result, so joining while holding it would deadlock.
  void Join() {
    std::thread loader;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      loader.swap(loader_);
    }
    if (loader.joinable()) loader.join();
  }

  // When no preload has run, the load happens under the mutex, so a second caller waits for this
  // result instead of loading again.
  MovieStreamSystem* Loaded() {
    Join();
    std::lock_guard<std::mutex> lock(mutex_);
    if (!tried_) {
      system_ = Load(path_);
      tried_ = true;
    }
    return system_;
  }

  static MovieStreamSystem* Load(std::string path) {
    if (path.empty()) path = program_directory() + "/" + kModuleName;
    // Local: the module's FFmpeg stays out of the program's own symbol lookups. It is never
    // unloaded.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      const char* why = ::dlerror();
      log_line("movie: the movie module cannot be loaded, no movie is played: " + std::string(why ? why : path));
      return nullptr;
    }
    using Entry = MovieStreamSystem* (*)();
    auto entry = reinterpret_cast<Entry>(::dlsym(module, kModuleEntry));
    if (!entry) {
      log_line("movie: " + path + " has no " + kModuleEntry + ", no movie is played");
      return nullptr;
    }
    return entry();
  }

  std::mutex mutex_;
  std::thread loader_;
  std::string path_;
  bool tried_ = false;
  MovieStreamSystem* system_ = nullptr;
};

ModuleMovieStreamSystem& module_system() {
  static ModuleMovieStreamSystem system;
  return system;
}

MovieStreamSystem* current = nullptr;

}  // namespace

MovieStreamSystem& movie_stream_system() { return current ? *current : module_system(); }
void set_movie_stream_system(MovieStreamSystem* system) { current = system; }
// Nothing to load while tests have their own streams installed.
void preload_movie_streams() {
  if (!current) module_system().Preload();
}
void set_movie_module_path(const std::string& path) { module_system().SetPath(path); }

}  // namespace platform
