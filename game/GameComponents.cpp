/*
 * Connects the game's classes and services to the engine at startup. Registration comes first,
 * because data can only create components whose classes are in the registry. The services then
 * start in stages: the data directory is set, the process-wide managers are created and analytics
 * begins, and the ad managers follow once content is available. The functions share no variables
 * here; they depend on each other through the registry and the singletons they reach, so the
 * caller has to keep the order.
 */
#include "game/GameComponents.h"

#include "engine/core/Fields.h"
#include "game/camera/C_Camera.h"
#include "game/camera/CameraFollow.h"
#include "game/camera/CameraManager.h"
#include "game/camera/CameraMover.h"
#include "game/camera/LayerCulling.h"
#include "game/camera/CarFollowCam.h"
#include "game/economy/CarUpgradeManager.h"
#include "game/economy/CashHandler.h"
#include "game/economy/Coin.h"
#include "game/economy/DistanceCounter.h"
#include "game/economy/RewardsUpgrade.h"
#include "game/economy/SlingShotUpgradeManager.h"
#include "game/flow/C_GameManager.h"
#include "game/flow/ReferenceManger.h"
#include "game/flow/UiManager.h"
#include "game/launch/AddForceCoroutine.h"
#include "game/levelend/AutoPlayer.h"
#include "game/levelend/DistanceBasedSlider.h"
#include "game/levelend/Level.h"
#include "game/levelend/LevelComplete.h"
#include "game/levelend/MeterHandler.h"
#include "game/levelend/UserRewards.h"
#include "game/launch/DirectionPointer.h"
#include "game/launch/DragAndLaunch3D.h"
#include "game/launch/RopePatch.h"
#include "game/launch/Slingshot.h"
#include "game/menus/RateUsPanel.h"
#include "game/menus/Setting.h"
#include "game/menus/Toast.h"
#include "game/menus/TutorialManager.h"
#include "game/menus/WaterSplash.h"
#include "game/pickups/PickupComponents.h"
#include "game/vehicle/C_CarController.h"
#include "game/vehicle/C_Finisher.h"
#include "game/vehicle/C_Launcher.h"
#include "game/vehicle/CarRefrences.h"
#include "game/vehicle/FlyHandler.h"
#include "game/vehicle/InputManagerCar.h"
#include "game/vehicle/LevelCompleteTrigger.h"
#include "game/vehicle/PlaneController.h"
#include "game/vehicle/characterEnabling.h"
#include "game/damage/Breakable.h"
#include "engine/core/Layers.h"
#include "game/economy/PlayerPrefManager.h"
#include "game/economy/UserPrefs.h"
#include "game/feedback/ButtonSound.h"
#include "game/feedback/SoundManager.h"
#include "game/feedback/VibrationManager.h"
#include "game/services/AdPanels.h"
#include "game/services/AdsManager.h"
#include "game/services/AdsManagerAdmob.h"
#include "game/services/AnalyticsService.h"
#include "game/services/FirebaseAnalyticsManager.h"
#include "game/services/GAManager.h"
#include "game/stunts/StuntDetector.h"
#include "game/stunts/StuntManager.h"
#include "game/stunts/StuntTextData.h"

namespace game {

// Adds the classes one by one, so a new component needs both its header above and a line here
// before data can name it. The template argument is the class itself, which is why this one source
// file includes headers from nearly every game folder. The layer names are set at the end of the
// same call, so both are ready together.
void registerGameComponents() {
  using engine::ComponentRegistry;
  ComponentRegistry::add<PlayerPrefManager>();
  ComponentRegistry::add<UserPrefs>();
  ComponentRegistry::add<GAManager>();
  ComponentRegistry::add<FirebaseAnalyticsManager>();
  // No header above carries this class's name; it arrives through one of the other service
  // headers.
  ComponentRegistry::add<FacebookManager>();
  ComponentRegistry::add<VibrationManager>();
  ComponentRegistry::add<SoundManager>();
  ComponentRegistry::add<C_ButtonSound>();
  ComponentRegistry::add<CameraManager>();
  ComponentRegistry::add<LayerCulling>();
  ComponentRegistry::add<CameraMover>();
  ComponentRegistry::add<CameraFollow>();
  ComponentRegistry::add<C_Camera>();
  ComponentRegistry::add<CarFollowCam>();
  ComponentRegistry::add<CarUpgradeManager>();
  ComponentRegistry::add<CashHandler>();
  ComponentRegistry::add<Coin>();
  ComponentRegistry::add<DistanceCounter>();
  ComponentRegistry::add<RewardsUpgrade>();
  ComponentRegistry::add<SlingShotUpgradeManager>();
  ComponentRegistry::add<C_GameManager>();
  ComponentRegistry::add<ReferenceManger>();
  ComponentRegistry::add<UiManager>();
  ComponentRegistry::add<DragAndLaunch3D>();
  ComponentRegistry::add<Slingshot>();
  ComponentRegistry::add<AddForceCoroutine>();
  ComponentRegistry::add<DirectionPointer>();
  ComponentRegistry::add<RopePatch>();
  // Pickups keep their own list behind this call, so a new pickup class belongs there and not
  // among the lines here.
  registerPickupComponents();
  ComponentRegistry::add<C_CarController>();
  ComponentRegistry::add<C_Finisher>();
  ComponentRegistry::add<C_Launcher>();
  ComponentRegistry::add<CarRefrences>();
  ComponentRegistry::add<FlyHandler>();
  ComponentRegistry::add<InputManagerCar>();
  ComponentRegistry::add<characterEnabling>();
  ComponentRegistry::add<LevelCompleteTrigger>();
  ComponentRegistry::add<PlaneController>();
  ComponentRegistry::add<Level>();
  ComponentRegistry::add<LevelComplete>();
  ComponentRegistry::add<DistanceBasedSlider>();
  ComponentRegistry::add<MeterHandler>();
  ComponentRegistry::add<UserRewards>();
  ComponentRegistry::add<AutoPlayer>();
  ComponentRegistry::add<Breakable>();
  // This class and the next four have no header of their own name above. Their definitions come in
  // through other includes, so check for such classes before dropping an include that looks
  // unused.
  ComponentRegistry::add<BreakableTyres>();
  ComponentRegistry::add<DeAttachAbles>();
  ComponentRegistry::add<ChildComponentsCollector>();
  ComponentRegistry::add<C_Obstable>();
  ComponentRegistry::add<C_Fragments>();
  ComponentRegistry::add<Setting>();
  ComponentRegistry::add<RateUsPanel>();
  ComponentRegistry::add<Toast>();
  ComponentRegistry::add<TutorialManager>();
  ComponentRegistry::add<WaterSplash>();
  ComponentRegistry::add<AdsManager>();
  ComponentRegistry::add<AdsManagerAdmob>();
  ComponentRegistry::add<AdVideoPanel>();
  ComponentRegistry::add<AdSpinner>();
  ComponentRegistry::add<StuntDetector>();
  ComponentRegistry::add<StuntManager>();
  ComponentRegistry::add<StuntTextData>();
  // The project layers the vehicle template puts its objects on (C_Settings), and loose fragments.
  engine::Layers::setName(8, "PlayerVehicle");
  // The number is the layer's identity and the name a label for it, so a changed number here must
  // also change wherever objects are put on that layer by number.
  engine::Layers::setName(9, "WheelCollider");
  engine::Layers::setName(10, "Obstacle");
  engine::Layers::setName(11, "Fragment");
}

// Sets the directory before the commands exist, so no command can run against a service that does
// not yet know where its files are.
void startGameServices(const std::filesystem::path& dataDirectory) {
  AnalyticsService::get().setDataDirectory(dataDirectory);
  registerAnalyticsCommands();
}

// The first two Instance() calls are made for their effect, and their results are dropped.
// Preferences and haptics come before analytics, so both exist by the time Init_GA runs. Init_GA
// is called straight on the returned pointer, so GAManager::Instance() has to yield an object.
void startProcessManagers() {
  engine::GenericSingletonClass<UserPrefs>::Instance();
  VibrationManager::Instance();
  GAManager::Instance()->Init_GA();
}

// AdsManager is created and initialised before AdsManagerAdmob is touched; keep that order. The
// canvas comes from a template, so any game component the template names must already be
// registered through registerGameComponents.
void startAdServices() {
  AdsManager::Instance()->Init();
  AdsManagerAdmob::Instance();
}

}  // namespace game
