/*
 * Connects a newly enabled vehicle to the scene in two timed steps. The first writes the vehicle's
 * components into the registry, points the cameras at it and raises the stunt detector's event, so
 * that code going through the registry finds this vehicle. The second parents the centre of the
 * slingshot's band to the vehicle. Both look the registry up when they run, not when they are
 * scheduled.
 */
#include "game/vehicle/CarRefrences.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/ParticleSystem.h"
#include "engine/rope/RopeSolver.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/ui/SteeringWheel.h"
#include "game/camera/CameraManager.h"
#include "game/camera/CarFollowCam.h"
#include "game/economy/CarUpgradeManager.h"
#include "game/economy/DistanceCounter.h"
#include "game/flow/ReferenceManger.h"
#include "game/flow/UiManager.h"
#include "game/launch/DragAndLaunch3D.h"
#include "game/launch/Slingshot.h"
#include "game/stunts/StuntDetector.h"
#include "game/vehicle/C_CarController.h"
#include "game/vehicle/FlyHandler.h"
#include "game/vehicle/InputManagerCar.h"

namespace game {

void CarRefrences::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("roperCenter", &CarRefrences::roperCenter);
  f.field("dragAndLaunch3", &CarRefrences::dragAndLaunch3);
  f.field("distanceCounter", &CarRefrences::distanceCounter);
  f.field("carUpgradeManager", &CarRefrences::carUpgradeManager);
  f.field("rewardUpgradeParticle", &CarRefrences::rewardUpgradeParticle);
  f.field("inputManagerCar", &CarRefrences::inputManagerCar);
  f.field("steeringWheel", &CarRefrences::steeringWheel);
  f.field("c_CarController", &CarRefrences::c_CarController);
  f.field("flyHandler", &CarRefrences::flyHandler);
}

void CarRefrences::awake() { Instance = this; }

// With two vehicles alive Instance points to the newer one, and destroying the older must not
// clear it.
void CarRefrences::onDestroy() {
  if (Instance == this) Instance = nullptr;
}

// Runs on each enabling, so a vehicle that is switched off and on registers itself and takes the
// band again. Only the two delays keep the registry step ahead of the band step.
void CarRefrences::onEnable() {
  invoke([this] { RefrenceDelay(); }, kReferenceDelay);
  invoke([this] { RopeInVoke(); }, kRopeDelay);
}

void CarRefrences::RefrenceDelay() {
  ReferenceManger* registry = ReferenceManger::Instance;
  if (!registry) {
    engine::log::error("CarRefrences: no ReferenceManger in the scene; the vehicle is not registered");
    return;
  }
  registry->flyHandler = flyHandler;
  registry->dragAndLaunch3 = dragAndLaunch3;
  registry->distanceCounter = distanceCounter;
  // An authored reference wins; the lookup only fills an empty one.
  if (!carUpgradeManager) carUpgradeManager = getComponent<CarUpgradeManager>();
  registry->carUpgradeManager = carUpgradeManager;
  if (CameraManager* cameras = registry->cameraManager.get())
    for (engine::VirtualCamera* cam : {cameras->frontCam.get(), cameras->backCam.get(), cameras->transitionCam.get()})
      if (cam) {
        cam->follow = &transform();
        cam->lookAt = &transform();
      }
  if (registry->carFollowCam) registry->carFollowCam->player = &transform();
  // The coin-reward track's particle is handed over here once that track takes it.
  StuntDetector::StuntCarReference.raise(&gameObject());
  // The steering wheel belongs to the run UI, not to the vehicle, so it is taken at run time;
  // without one the existing reference stays.
  if (UiManager* ui = registry->uiManager.get(); ui && ui->steeringWheel)
    steeringWheel = ui->steeringWheel->getComponent<engine::SteeringWheel>();
  c_CarController = getComponent<C_CarController>();
}

void CarRefrences::RopeInVoke() {
  // The one place the band takes hold of the vehicle: its centre rides on roperCenter until the
  // slingshot retires, with enough solver substeps to keep it taut behind a moving vehicle.
  ReferenceManger* registry = ReferenceManger::Instance;
  Slingshot* sling = registry ? registry->slingshot.get() : nullptr;
  if (!sling) return;  // a scene without a slingshot (a showcase) has no band to hold
  if (!sling->center) {
    engine::log::error("CarRefrences: the slingshot has no band centre to hold {} with", gameObject().name());
    return;
  }
  if (!roperCenter) {
    engine::log::error("CarRefrences: {} has no roperCenter; the band does not hold it", gameObject().name());
    return;
  }
  // Zeroing the local position after parenting puts the centre exactly on roperCenter, whatever
  // offset it had before.
  sling->center->setParent(roperCenter.get(), false);
  sling->center->setLocalPosition(engine::Vec3(0.f));
  if (sling->obiSolver) sling->obiSolver->substeps = Slingshot::kBandSubsteps;
}

}  // namespace game
