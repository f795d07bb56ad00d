// ads: the local ad network; network: the reachability the services see.
#include "engine/automation/AdsCommand.h"

#include "engine/automation/AutomationServer.h"
#include "engine/automation/Commands.h"
#include "engine/platform/Reachability.h"

namespace engine::automation {

// The handler keeps the raw host pointer, so the host must stay alive until this is called again
// with nullptr or another host.
void registerAdsCommand(AdsHost* host) {
  if (!host) {
    AutomationServer::unregisterCommand("ads");
    return;
  }
  AutomationServer::registerCommand("ads", [host](Request& r, json& answer) {
    std::optional<AdFill> fill;
    std::optional<AdWatch> watch;
    if (r.has("fill")) {
      auto text = r.choice("fill", {"always", "never", "fail"});
      AdFill f;
      if (text && parseAdFill(*text, f)) fill = f;
    }
    if (r.has("watch")) {
      const json& w = r.args()["watch"];
      AdWatch parsed;
      if (w.is_boolean())
        watch = w.get<bool>() ? AdWatch::ToEnd : AdWatch::Early;
      else if (w.is_string() && parseAdWatch(w.get<std::string>(), parsed))
        watch = parsed;
      else
        r.fail("'watch' must be true (to the end), false (closed early) or \"player\"");
    }
    // Both arguments are read before either is applied, so a bad 'watch' does not leave a new fill
    // behind.
    if (r.failed()) return;
    if (fill) host->setAdFill(*fill);
    if (watch) host->setAdWatch(*watch);
    // Read last, so the state is taken after any change made above.
    answer["state"] = host->adState();
  });
}

void addServiceCommands(CommandTable& table) {
  table["network"] = [](Request& r, json& answer) {
    // An unusable value returns before the shared flag changes; without 'online' the command only
    // reports.
    if (r.has("online")) {
      auto online = r.boolean("online", true);
      if (!online) return;
      Reachability::setOnline(*online);
    }
    answer["online"] = Reachability::online();
  };
}

}  // namespace engine::automation
