/*
 * Keeps ad loads and one showing ad as countdowns that tick advances, and turns state changes into
 * calls of the stored callbacks. Load and show state is changed on the caller's thread without a
 * lock; the mutex guards only queue_, busy_ and stop_, which the worker thread shares. Reports
 * pass through post into a first-in first-out queue that run empties, and deliver blocks until it
 * is drained. A usual cycle is initialize, load, ticks until the ad is ready, show, ticks until it
 * finishes, then close.
 */
#include "engine/platform/AdNetwork.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <system_error>

#include "engine/core/Log.h"

namespace engine {

namespace {

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  // Sizes are compared first because std::equal reads as many characters from b as a has. The
  // casts matter because std::tolower is undefined for negative char values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A duration field of the settings: a finite number in [0, 600] s.
void readSeconds(const nlohmann::json& doc, const char* key, float& out, const std::string& file) {
  auto it = doc.find(key);
  if (it == doc.end()) return;
  // is_number comes first because get<double> throws on a string or an object. On a refusal `out`
  // keeps its value, so the message can print the number still in use.
  if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < 0 || it->get<double>() > 600) {
    log::error("ads: {}: '{}' must be a number of seconds from 0 to 600, got {}; using {}", file, key, it->dump(), out);
    return;
  }
  out = it->get<float>();
}

constexpr double kRewardedRevenue = 0.012;  // USD per impression, a plausible eCPM of 12
constexpr double kInterstitialRevenue = 0.006;

}  // namespace

const char* toString(AdFormat format) { return format == AdFormat::Rewarded ? "rewarded" : "interstitial"; }

const char* toString(AdFill fill) {
  switch (fill) {
    case AdFill::Always: return "always";
    case AdFill::Never: return "never";
    case AdFill::Fail: return "fail";
  }
  return "always";
}

const char* toString(AdWatch watch) {
  switch (watch) {
    case AdWatch::Player: return "player";
    case AdWatch::ToEnd: return "end";
    case AdWatch::Early: return "early";
  }
  return "player";
}

bool parseAdFill(std::string_view text, AdFill& out) {
  // Matching against toString keeps the accepted and printed spellings the same. With no match
  // `out` is untouched, which load relies on to keep its default.
  for (AdFill f : {AdFill::Always, AdFill::Never, AdFill::Fail})
    if (equalsIgnoreCase(text, toString(f))) {
      out = f;
      return true;
    }
  return false;
}

bool parseAdWatch(std::string_view text, AdWatch& out) {
  for (AdWatch w : {AdWatch::Player, AdWatch::ToEnd, AdWatch::Early})
    if (equalsIgnoreCase(text, toString(w))) {
      out = w;
      return true;
    }
  return false;
}

AdNetworkSettings AdNetworkSettings::load(const std::filesystem::path& path) {
  AdNetworkSettings s;
  std::error_code ec;
  // The error_code overload reports a failed lookup as false instead of throwing, so such a path
  // silently gives the defaults.
  if (path.empty() || !std::filesystem::exists(path, ec)) return s;
  const std::string file = path.string();
  std::ifstream in(path);
  // The arguments mean no parser callback, no exceptions and comments allowed. A syntax error or
  // an empty file gives a discarded value, caught by the next test.
  nlohmann::json doc = nlohmann::json::parse(in, nullptr, false, true);
  if (doc.is_discarded() || !doc.is_object()) {
    log::error("ads: {} is not a JSON object of ad settings; using the defaults (fill after {} s, always filled)",
               file, s.loadDelay);
    return s;
  }
  if (auto it = doc.find("fill"); it != doc.end()) {
    if (!it->is_string() || !parseAdFill(it->get<std::string>(), s.fill))
      log::error("ads: {}: 'fill' must be \"always\", \"never\" or \"fail\", got {}; using always", file, it->dump());
  }
  if (auto it = doc.find("watch"); it != doc.end()) {
    if (!it->is_string() || !parseAdWatch(it->get<std::string>(), s.watch))
      log::error("ads: {}: 'watch' must be \"player\", \"end\" or \"early\", got {}; using player", file, it->dump());
  }
  readSeconds(doc, "loadDelay", s.loadDelay, file);
  readSeconds(doc, "videoSeconds", s.videoSeconds, file);
  readSeconds(doc, "interstitialSeconds", s.interstitialSeconds, file);
  readSeconds(doc, "earlyCloseAfter", s.earlyCloseAfter, file);
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    static constexpr const char* kKnown[] = {"fill", "watch", "loadDelay", "videoSeconds", "interstitialSeconds",
                                             "earlyCloseAfter"};
    // Keys must match exactly, unlike the values of fill and watch: "Fill" is reported here and
    // has no effect, while "fill": "NEVER" works.
    if (std::none_of(std::begin(kKnown), std::end(kKnown), [&](const char* k) { return it.key() == k; }))
      log::error("ads: {}: unknown setting '{}' ignored", file, it.key());
  }
  return s;
}

AdNetwork::AdNetwork(std::string name, AdNetworkSettings settings, bool threaded)
    : name_(std::move(name)), settings_(settings), threaded_(threaded) {
  // Started in the body, not the initialiser list: thread_ is declared before the mutex, condition
  // variables and queue, so an earlier start could let run use them before they are constructed.
  if (threaded_) thread_ = std::thread([this] { run(); });
}

AdNetwork::~AdNetwork() {
  if (!threaded_) return;
  {
    std::lock_guard lock(mutex_);
    // Set under the lock so the worker cannot miss the wake-up between testing its condition and
    // going to sleep. Reports still queued are run before the thread ends.
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void AdNetwork::setCallbacks(AdCallbacks callbacks) { callbacks_ = std::move(callbacks); }

void AdNetwork::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping with nothing left
    // Covers the time when a report has left the queue but is still running; without it deliver
    // could return before the last callback finished.
    busy_ = true;
    auto report = std::move(queue_.front());
    queue_.pop_front();
    // Callbacks run unlocked, so post can queue more meanwhile.
    lock.unlock();
    report();
    lock.lock();
    busy_ = false;
    if (queue_.empty()) idle_.notify_all();
  }
}

void AdNetwork::post(std::function<void()> report) {
  if (!threaded_) {
    // Runs inside the caller, so callers update their state before posting.
    report();
    return;
  }
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(report));
  }
  wake_.notify_one();
}

void AdNetwork::deliver() {
  if (!threaded_) return;
  std::unique_lock lock(mutex_);
  // Must not be reached from a callback on the worker: busy_ stays true until that callback
  // returns, so the wait would never end.
  idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void AdNetwork::initialize() {
  if (initialized_ || initPending_) return;
  initPending_ = true;
}

void AdNetwork::load(AdFormat format) {
  Load& l = slot(format);
  if (l.inFlight || l.ready) return;
  l.inFlight = true;
  l.left = settings_.loadDelay;
}

bool AdNetwork::isReady(AdFormat format) const { return slot(format).ready; }
bool AdNetwork::isLoading(AdFormat format) const { return slot(format).inFlight; }

void AdNetwork::show(AdFormat format, const std::string& placement) {
  Load& l = slot(format);
  std::string error;
  if (showing_) error = "another ad is showing";
  else if (!l.ready) error = "no ad loaded";
  else if (settings_.fill == AdFill::Fail) error = "the ad failed to play";
  if (!error.empty()) {
    // A failed show uses up the loaded ad and a new load is needed, but a refusal because another
    // ad is open keeps it ready.
    if (error != "another ad is showing") l.ready = false;
    log::info("ads: {}: showing a {} failed: {}", name_, toString(format), error);
    if (callbacks_.showFailed) post([cb = callbacks_.showFailed, format, error] { cb(format, error); });
    deliver();
    return;
  }
  l.ready = false;
  shownFor_ = 0;
  const float seconds = format == AdFormat::Rewarded ? settings_.videoSeconds : settings_.interstitialSeconds;
  // With 5 s of video and earlyCloseAfter 4, the ad closes at min(4, 2.5) = 2.5 s.
  earlyAt_ = std::min(settings_.earlyCloseAfter, seconds * 0.5f);  // early is before the end, however short
  showing_ = Showing{format, placement, seconds, false};
  log::info("ads: {}: showing a {} ({}) for {} s", name_, toString(format), placement, seconds);
  AdRevenue revenue{name_, name_ + (format == AdFormat::Rewarded ? "-rewarded" : "-interstitial"),
                    format == AdFormat::Rewarded ? "REWARDED" : "INTERSTITIAL",
                    format == AdFormat::Rewarded ? kRewardedRevenue : kInterstitialRevenue, "estimated"};
  if (callbacks_.opened) post([cb = callbacks_.opened, format] { cb(format); });
  if (callbacks_.paid) post([cb = callbacks_.paid, format, revenue] { cb(format, revenue); });
  deliver();
}

void AdNetwork::close() {
  if (!showing_) return;
  finishShowing(showing_->finished);
}

void AdNetwork::finishShowing(bool watchedToEnd) {
  // Copied because reset destroys the Showing. The reset comes before the report, so a closed
  // listener finds no ad showing.
  const AdFormat format = showing_->format;
  log::info("ads: {}: the {} was closed {}", name_, toString(format), watchedToEnd ? "at its end" : "early");
  showing_.reset();
  if (callbacks_.closed) post([cb = callbacks_.closed, format] { cb(format); });
  deliver();
}

void AdNetwork::tick(float realSeconds) {
  if (initPending_) {
    initPending_ = false;
    initialized_ = true;
    if (callbacks_.initialized) post(callbacks_.initialized);
  }
  for (AdFormat format : {AdFormat::Rewarded, AdFormat::Interstitial}) {
    Load& l = slot(format);
    if (!l.inFlight) continue;
    // A delay of 1 s with ticks of 0.25 s reports on the fourth tick. Even a zero delay waits for
    // the next tick.
    l.left -= realSeconds;
    if (l.left > 0) continue;
    l.inFlight = false;
    // The fill is read when the delay runs out, not when load was called. AdFill::Fail counts as
    // loaded here and is refused in show.
    if (settings_.fill == AdFill::Never) {
      if (callbacks_.loadFailed) post([cb = callbacks_.loadFailed, format] { cb(format, "no fill"); });
    } else {
      l.ready = true;
      if (callbacks_.loaded) post([cb = callbacks_.loaded, format] { cb(format); });
    }
  }
  if (showing_) {
    shownFor_ += realSeconds;
    // Tested before the countdown, so even one long tick that passes the ad's end closes it early
    // and earns no reward.
    if (settings_.watch == AdWatch::Early && !showing_->finished && shownFor_ >= earlyAt_) {
      deliver();
      finishShowing(false);
    } else if (!showing_->finished) {
      showing_->secondsLeft = std::max(0.f, showing_->secondsLeft - realSeconds);
      if (showing_->secondsLeft <= 0.f) {
        // Guards the reward so it is counted once: under AdWatch::Player the finished ad stays
        // showing at 0 s through later ticks until close is called.
        showing_->finished = true;
        if (showing_->format == AdFormat::Rewarded) {
          ++rewardsEarned_;
          if (callbacks_.rewardEarned) post(callbacks_.rewardEarned);
        }
        if (settings_.watch == AdWatch::ToEnd) {
          // Lets the reward report finish while the ad is still showing, before finishShowing
          // clears it.
          deliver();
          finishShowing(true);
        }
      }
    }
  }
  deliver();
}

}  // namespace engine
