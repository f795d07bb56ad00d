#pragma once
// A local ad network standing in for a phone's ad services: it starts, loads rewarded videos and
// interstitials after a delay (or finds no fill, or loads ads that then fail to show), and shows an
// ad as a "video" that counts down a few seconds of real time. The viewer closes it at the end
// (a rewarded video reports the reward first) or early (nothing earned). Whatever draws the video
// reads showing() and calls close(); the network itself knows nothing of the screen.
//
// Reports are delivered on the network's own thread, as a real network's are, so a listener must
// only queue them for its main loop. Every call that reports waits until its reports are
// delivered before it returns, which keeps a run at a fixed frame time repeatable.
//
// Settings come from a JSON file (ads.json in the data directory):
//   {"fill": "always" | "never" | "fail", "loadDelay": 1.0, "videoSeconds": 5, "interstitialSeconds": 3,
//    "watch": "player" | "end" | "early"}
// absent: the defaults (fill after 1 s, always filled); malformed: a logged error and the defaults.
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace engine {

enum class AdFormat { Rewarded, Interstitial };
enum class AdFill { Always, Never, Fail };  // Fail: an ad loads but fails to show
// Who closes a showing ad: the player (close button), or automatically at its end or early.
enum class AdWatch { Player, ToEnd, Early };

const char* toString(AdFormat format);
const char* toString(AdFill fill);
const char* toString(AdWatch watch);
bool parseAdFill(std::string_view text, AdFill& out);
bool parseAdWatch(std::string_view text, AdWatch& out);

struct AdNetworkSettings {
  AdFill fill = AdFill::Always;
  float loadDelay = 1.f;            // s of real time from a request to its report
  float videoSeconds = 5.f;         // countdown of a rewarded video
  float interstitialSeconds = 3.f;  // countdown of an interstitial
  AdWatch watch = AdWatch::Player;
  float earlyCloseAfter = 1.f;      // s into an ad that AdWatch::Early closes it

  // Reads `file`; absent gives the defaults, a bad file or field logs an error naming it and keeps
  // the defaults for what it could not read.
  static AdNetworkSettings load(const std::filesystem::path& file);
};

// One paid impression, as a network reports it.
struct AdRevenue {
  std::string network;
  std::string adUnit;
  std::string format;     // "REWARDED" / "INTERSTITIAL"
  double revenue = 0;     // USD
  std::string precision;  // "estimated"
};

struct AdCallbacks {
  std::function<void()> initialized;
  std::function<void(AdFormat)> loaded;
  std::function<void(AdFormat, const std::string& error)> loadFailed;
  std::function<void(AdFormat)> opened;
  std::function<void(AdFormat, const std::string& error)> showFailed;
  std::function<void()> rewardEarned;
  std::function<void(AdFormat)> closed;
  std::function<void(AdFormat, const AdRevenue&)> paid;
};

class AdNetwork {
 public:
  struct Showing {
    AdFormat format;
    std::string placement;
    float secondsLeft;  // countdown; 0 once the close button is there
    bool finished;      // watched to the end (a rewarded video has earned its reward)
  };

  // `threaded`: deliver reports on the network's thread (false: inline, for tests of the logic).
  explicit AdNetwork(std::string name, AdNetworkSettings settings = {}, bool threaded = true);
  ~AdNetwork();
  AdNetwork(const AdNetwork&) = delete;
  AdNetwork& operator=(const AdNetwork&) = delete;

  const std::string& name() const { return name_; }
  void setCallbacks(AdCallbacks callbacks);  // before initialize()
  AdNetworkSettings& settings() { return settings_; }
  const AdNetworkSettings& settings() const { return settings_; }

  // Reports initialized at the next tick.
  void initialize();
  bool initialized() const { return initialized_; }
  // Starts a load of `format` (one at a time per format; a second request while one is in flight
  // or an ad is ready does nothing). Reports loaded or loadFailed loadDelay seconds later.
  void load(AdFormat format);
  bool isReady(AdFormat format) const;
  bool isLoading(AdFormat format) const;
  // Shows the ready ad of `format`: reports opened (and its revenue), or showFailed when none is
  // ready or the fill is Fail. One ad at a time: a show while one is open fails.
  void show(AdFormat format, const std::string& placement);
  const std::optional<Showing>& showing() const { return showing_; }

  // The viewer closes the showing ad: at its end that is the normal close; before it, closed
  // early (a rewarded video then earns nothing).
  void close();

  // Advances loads and the showing ad by `realSeconds`; the main loop calls it once a frame.
  void tick(float realSeconds);

  int rewardsEarned() const { return rewardsEarned_; }

 private:
  struct Load {
    bool inFlight = false;
    bool ready = false;
    float left = 0;  // s until the report
  };
  Load& slot(AdFormat f) { return f == AdFormat::Rewarded ? rewarded_ : interstitial_; }
  const Load& slot(AdFormat f) const { return f == AdFormat::Rewarded ? rewarded_ : interstitial_; }
  void post(std::function<void()> report);
  void deliver();  // waits until everything posted has been delivered
  void finishShowing(bool watchedToEnd);
  void run();

  std::string name_;
  AdNetworkSettings settings_;
  AdCallbacks callbacks_;
  bool initialized_ = false;
  bool initPending_ = false;
  Load rewarded_, interstitial_;
  std::optional<Showing> showing_;
  float shownFor_ = 0;
  float earlyAt_ = 0;  // s into the showing ad that AdWatch::Early closes it
  int rewardsEarned_ = 0;

  bool threaded_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<std::function<void()>> queue_;
  bool busy_ = false;
  bool stop_ = false;
};

}  // namespace engine
