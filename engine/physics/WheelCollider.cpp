// Ray-cast wheels: suspension, tyre friction against slip, and the wheel's own spin.
#include <nlohmann/json.hpp>

#include "engine/physics/PhysicsFields.h"

#include "engine/core/GameObject.h"
#include "engine/physics/BulletConvert.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

namespace engine {

namespace {

constexpr float kMinSlipSpeed = 0.5f;  // m/s; slip is measured against at least this speed
constexpr float kMaxSpin = 400.f;      // rad/s; a wheel spun in the air stops gaining here
constexpr float kBumpStopBias = 0.2f;  // share of a bottomed-out wheel's penetration removed per step

// Velocity gained at `rel` along the unit vector `dir` per unit of impulse applied there: the
// linear part plus what the spin adds. For 4 kg and a line through the centre of mass it is 0.25.
// Frozen axes contribute nothing.
float invMassAlong(const btRigidBody& b, const btVector3& rel, const btVector3& dir) {
  btVector3 lf = b.getLinearFactor();
  float lin = float(b.getInvMass() * (dir * dir * lf).dot(btVector3(1, 1, 1)));
  btVector3 rxd = rel.cross(dir);
  btVector3 ang = (b.getInvInertiaTensorWorld() * rxd) * b.getAngularFactor();
  return lin + float(rxd.dot(ang));
}

}  // namespace

// Flat at the peak up to extremumSlip, then an eased fall to the asymptote. It gives the peak even
// at zero slip because the solver uses it as a cap on the force, not as the force. With peak 1 at
// 0.4 and 0.5 at 0.8, a slip of 0.6 gives t = 0.5 and a factor of 0.75.
float WheelFrictionCurve::evaluate(float slip) const {
  float s = std::fabs(slip);
  if (s <= extremumSlip) return extremumValue;
  // The second test keeps the division below from running on an empty or reversed interval.
  if (s >= asymptoteSlip || asymptoteSlip <= extremumSlip) return asymptoteValue;
  float t = (s - extremumSlip) / (asymptoteSlip - extremumSlip);
  t = t * t * (3.f - 2.f * t);
  return extremumValue + (asymptoteValue - extremumValue) * t;
}

WheelCollider::WheelCollider() : PhysicsComponent(Kind::Wheel) {}

WheelCollider::~WheelCollider() { leaveWorld(); }

void WheelCollider::onDisable() {
  PhysicsComponent::onDisable();
  // Otherwise a disabled wheel would go on reporting its last contact, and getWorldPose would hold
  // it at that height.
  grounded_ = false;
}

void WheelCollider::configureVehicleSubsteps(float speedThreshold, int stepsBelow, int stepsAbove) {
  substepThreshold_ = std::max(speedThreshold, 0.f);
  // At least one sub-step is needed, since the step time is divided by this count.
  stepsBelow_ = std::clamp(stepsBelow, 1, 100);
  stepsAbove_ = std::clamp(stepsAbove, 1, 100);
}

int WheelCollider::substepsFor(float speed) const { return speed < substepThreshold_ ? stepsBelow_ : stepsAbove_; }

// From rad/s: 10π, about 31.4, gives 300 rpm.
float WheelCollider::rpm() const { return omega_ * 60.f / (2.f * Mathf::PI); }

bool WheelCollider::getGroundHit(WheelHit& hit) const {
  if (!grounded_) return false;
  hit = hit_;
  return true;
}

Rigidbody* WheelCollider::attachedRigidbody() const {
  // The wheel's own object counts too, and inactive or disabled bodies are passed over in favour
  // of one further up.
  for (const GameObject* g = &gameObject(); g; g = g->parent())
    if (Rigidbody* rb = g->getComponent<Rigidbody>(); rb && rb->isActiveAndEnabled()) return rb;
  return nullptr;
}

void WheelCollider::getWorldPose(Vec3& position, Quat& rotation) const {
  const Transform& t = transform();
  float s = std::fabs(t.lossyScale().y);
  float r = radius * s, d = suspensionDistance * s;
  // In the air the wheel hangs at full travel. With radius 0.3, travel 0.2 and ground at 0.4 from
  // the top, it hangs 0.1 down.
  float ext = grounded_ ? std::clamp(hitDistance_ - r, 0.f, d) : d;
  position = t.transformPoint(center) - t.up() * ext;
  // Steering comes before spin, so the wheel rolls about its steered axle. Both angles are in
  // degrees.
  rotation = glm::normalize(t.rotation() * angleAxis(steerAngle, Vec3(0, 1, 0)) * angleAxis(spinAngle_, Vec3(1, 0, 0)));
}

void WheelCollider::describe(Fields& f) {
  Component::describe(f);
  f.field("center", &WheelCollider::center, "m");
  f.field("radius", &WheelCollider::radius, "m");
  f.field("mass", &WheelCollider::mass, "kg");
  f.field("suspensionDistance", &WheelCollider::suspensionDistance, "m");
  f.field("suspensionSpring", &WheelCollider::suspensionSpring);  // spring N/m, damper N·s/m, targetPosition 0..1
  f.field("forceAppPointDistance", &WheelCollider::forceAppPointDistance, "m");
  f.field("wheelDampingRate", &WheelCollider::wheelDampingRate, "N·m·s/rad");
  f.field("forwardFriction", &WheelCollider::forwardFriction);    // slip ratio against grip factor
  f.field("sidewaysFriction", &WheelCollider::sidewaysFriction);  // slip angle (rad) against grip factor
  f.field("motorTorque", &WheelCollider::motorTorque, "N·m");
  f.field("brakeTorque", &WheelCollider::brakeTorque, "N·m");
  f.field("steerAngle", &WheelCollider::steerAngle, "deg");
  // {"speedThreshold": m/s, "stepsBelow": n, "stepsAbove": n}; see configureVehicleSubsteps.
  f.computed<WheelCollider>(
      "vehicleSubsteps",
      [](const WheelCollider& w) {
        return nlohmann::json{{"speedThreshold", detail::writeFloat(w.substepThreshold_)},
                              {"stepsBelow", w.stepsBelow_},
                              {"stepsAbove", w.stepsAbove_}};
      },
      [](WheelCollider& w, const nlohmann::json& v, FieldReadContext& ctx) {
        if (!v.is_object()) return ctx.fail("expected an object, got " + detail::jsonKind(v));
        // Starts from the current values so that members left out stay as they are; nothing is
        // stored until each one has been read.
        float threshold = w.substepThreshold_;
        int below = w.stepsBelow_, above = w.stepsAbove_;
        for (const auto& [key, item] : v.items()) {
          bool ok = key == "speedThreshold" ? FieldCodec<float>::read(item, threshold, ctx)
                    : key == "stepsBelow"   ? FieldCodec<int>::read(item, below, ctx)
                    : key == "stepsAbove"   ? FieldCodec<int>::read(item, above, ctx)
                                            : ctx.fail("unknown member '" + key +
                                                       "' (expected speedThreshold, stepsBelow, stepsAbove)");
          if (!ok) return false;
        }
        w.configureVehicleSubsteps(threshold, below, above);
        return true;
      });
  f.observe("isGrounded", &WheelCollider::grounded_);
  f.observe("rpm", &WheelCollider::rpm);
  f.observe("sprungMass", &WheelCollider::sprungMass, "kg");
}

// Solver.

class PhysicsWorld::Wheels::Step {
 public:
  using Push = WheelScratch::Push;

  // Finds the ground under one wheel, once per step, with a ray from the top of the travel down to
  // the lowest point the tyre can reach. On a hit, force and slip in hit_ keep their old values
  // until solve replaces them.
  static void cast(PhysicsWorld& world, WheelCollider& w, Rigidbody* body) {
    const Transform& t = w.transform();
    float s = std::fabs(t.lossyScale().y);
    float r = w.radius * s, d = std::max(w.suspensionDistance, 0.f) * s;
    Vec3 up = t.up();
    Vec3 top = t.transformPoint(w.center);
    PhysicsWorld::QueryFilter f;
    f.hitTriggers = false;
    // Keeps the ray from stopping at the vehicle's own colliders.
    f.ignoreBody = body;
    f.matrixLayer = w.gameObject().layer();
    QueryHit h;
    btVector3 from = bt::vec(top), to = bt::vec(top - up * (d + r));
    w.grounded_ = PhysicsWorld::Queries::closestRay(world, from, to, f, h);
    if (w.grounded_) {
      // The fraction of the ray as a distance: 0.8 of 0.5 m is 0.4 m.
      w.hitDistance_ = h.fraction * (d + r);
      w.hit_.point = bt::vec(h.point);
      btVector3 n = h.normal;
      if (n.length2() > 0) n.normalize();
      w.hit_.normal = bt::vec(n);
      w.hit_.collider = h.collider;
    } else {
      w.hitDistance_ = d + r;
      // Also drops the collider pointer, so no ground is looked up from a contact that has ended.
      w.hit_ = WheelHit{};
    }
  }

  // Spin with no tyre force: motor, damping, then brake. Dividing for the damping cannot reverse
  // the spin however large the rate, and the brake stops at zero: with a brake worth 1 rad/s this
  // sub-step, 0.5 becomes 0 and 3 becomes 2.
  static void spinFree(WheelCollider& w, float h, float inertia) {
    w.omega_ += h * w.motorTorque / inertia;
    w.omega_ /= 1.f + h * std::max(w.wheelDampingRate, 0.f) / inertia;
    float brake = h * std::max(w.brakeTorque, 0.f) / inertia;
    w.omega_ = std::fabs(w.omega_) <= brake ? 0.f : w.omega_ - std::copysign(brake, w.omega_);
    w.omega_ = std::clamp(w.omega_, -kMaxSpin, kMaxSpin);
  }

  // Pushes go to `pushes`, applied once every wheel has been solved, so that no wheel is favoured
  // by the order it comes in.
  static void solve(PhysicsWorld& world, WheelCollider& w, Rigidbody& body, float h, float dt, float share,
                    std::vector<Push>& pushes) {
    btRigidBody& rb = *body.body_;
    const Transform& t = w.transform();
    float s = std::fabs(t.lossyScale().y);
    float r = std::max(w.radius * s, 1e-3f), d = std::max(w.suspensionDistance, 0.f) * s;
    // The wheel counts as a solid disc, ½mr²: 20 kg at 0.35 m gives 1.225 kg·m². The floor keeps
    // the divisions by it finite.
    float inertia = std::max(0.5f * w.mass * r * r, 1e-4f);
    if (!w.grounded_) {
      spinFree(w, h, inertia);
      return;
    }
    Vec3 up = t.up();
    Vec3 top = t.transformPoint(w.center);
    float ext = std::clamp(w.hitDistance_ - r, 0.f, d);
    Vec3 contact = top - up * (ext + r);
    // Raising the point where the forces act towards the height of the centre of mass shortens
    // their lever, so the body rolls and pitches less.
    Vec3 app = contact + up * (w.forceAppPointDistance * s);
    btVector3 com = rb.getCenterOfMassPosition();
    btVector3 relApp = bt::vec(app) - com, relContact = bt::vec(contact) - com;

    Rigidbody* ground = w.hit_.collider ? w.hit_.collider->owner_ : nullptr;
    // Only another simulated, dynamic body gets the reaction. Kinematic ground is left out here,
    // yet its velocity still counts in slipVelocity, so a moving platform carries the vehicle.
    btRigidBody* grb = ground && ground->inWorld_ && !ground->isKinematic() && ground != &body ? ground->body_.get() : nullptr;
    btVector3 gRel = grb ? bt::vec(w.hit_.point) - grb->getCenterOfMassPosition() : btVector3(0, 0, 0);
    auto slipVelocity = [&] {
      btVector3 v = rb.getVelocityInLocalPoint(relContact);
      if (ground && ground->inWorld_) v -= ground->body_->getVelocityInLocalPoint(bt::vec(w.hit_.point) - ground->body_->getCenterOfMassPosition());
      return v;
    };
    auto push = [&](const btVector3& impulse) {
      pushes.push_back(Push{&rb, impulse, relApp});
      if (grb) pushes.push_back(Push{grb, -impulse, gRel});
    };

    // Suspension: carries the sprung weight at the target position, spring about it, implicit
    // damper, and a hard stop once the travel is used up.
    btVector3 upB = bt::vec(up);
    // `share`: the grounded wheels act on the body together, each taking its part of the mass.
    float invUp = std::max(invMassAlong(rb, relApp, upB) + (grb ? invMassAlong(*grb, gRel, upB) : 0.f), 1e-6f) / share;
    // Measured from the fully extended wheel: 0 when it hangs free, d when the travel is used up.
    float compression = d - ext;
    // A target of 1 rests fully extended, 0 fully compressed; 0.5 with 0.3 m of travel rests at
    // 0.15.
    float rest = d * (1.f - std::clamp(w.suspensionSpring.targetPosition, 0.f, 1.f));
    float closing = -float(slipVelocity().dot(upB));
    // Carrying the weight separately leaves the spring no force at the target, so the vehicle
    // settles there instead of sagging. The weight shrinks as the wheel tilts and is 0 upside
    // down.
    float weight = w.sprungMass_ * std::max(0.f, -glm::dot(world.gravity_, up));
    float c = std::max(w.suspensionSpring.damper, 0.f);
    // Dividing by 1 + c·h·invUp uses the closing speed the damper will leave behind, so a stiff
    // damper cannot overshoot and reverse the motion. With c = 4000, h = 0.02 and invUp = 0.01 the
    // divisor is 1.8.
    float force = weight + std::max(w.suspensionSpring.spring, 0.f) * (compression - rest) + c * closing / (1.f + c * h * invUp);
    // The ground can push but not pull, so a negative total counts as none.
    float impulse = std::max(force, 0.f) * h;
    if (w.hitDistance_ < r) {
      // The speed at which a bottomed-out wheel is lifted: 0.02 m too deep with dt = 0.02 gives
      // 0.2 m/s. The cap of 1 m/s keeps a deep overlap from launching the body.
      float bias = std::min(kBumpStopBias * (r - w.hitDistance_) / dt, 1.f);
      // Closing speed left after the spring's impulse, plus the lift; only the impulse still
      // missing is added.
      float after = closing - impulse * invUp + bias;
      if (after > 0) impulse += after / invUp;
    }
    float load = impulse / h;
    w.loadImpulse_ += impulse;
    push(upB * impulse);

    // Tyre: directions on the ground plane.
    Vec3 n = w.hit_.normal;
    Vec3 heading = t.rotation() * (angleAxis(w.steerAngle, Vec3(0, 1, 0)) * Vec3(0, 0, 1));
    Vec3 fwd = heading - n * glm::dot(heading, n);
    // A heading along the ground's normal gives no rolling direction. The suspension push stays
    // queued and the wheel just spins.
    if (glm::dot(fwd, fwd) < 1e-8f) {
      spinFree(w, h, inertia);
      return;
    }
    fwd = glm::normalize(fwd);
    Vec3 right = glm::cross(n, fwd);
    btVector3 fwdB = bt::vec(fwd), rightB = bt::vec(right);

    // Wheel spin: motor, rolling loss, then the brake, which can lock the wheel.
    w.omega_ += h * w.motorTorque / inertia;
    w.omega_ /= 1.f + h * std::max(w.wheelDampingRate, 0.f) / inertia;
    float brakeTorque = std::max(w.brakeTorque, 0.f);
    bool locked = false;
    if (brakeTorque > 0) {
      float brake = h * brakeTorque / inertia;
      // A locked wheel is remembered because the brake then takes up the tyre's torque, which
      // changes both cLong and the spin update below.
      if (std::fabs(w.omega_) <= brake) {
        w.omega_ = 0;
        locked = true;
      } else {
        w.omega_ -= std::copysign(brake, w.omega_);
      }
    }

    // Pushes are only queued, so this still sees the velocities from the start of the sub-step,
    // without this wheel's suspension impulse.
    btVector3 v = slipVelocity();
    float vLong = float(v.dot(fwdB)), vLat = float(v.dot(rightB));
    float invLong = (invMassAlong(rb, relApp, fwdB) + (grb ? invMassAlong(*grb, gRel, fwdB) : 0.f)) / share;
    float invLat = (invMassAlong(rb, relApp, rightB) + (grb ? invMassAlong(*grb, gRel, rightB) : 0.f)) / share;
    // Positive when the tread outruns the ground: 50 rad/s at 0.3 m against 14 m/s gives 1 m/s.
    float u = w.omega_ * r - vLong;  // slip velocity of the tread over the ground
    // Slip removed per unit of impulse: the body speeds up and, unless locked, the wheel also
    // slows by r²/inertia.
    float cLong = std::max(invLong + (locked ? 0.f : r * r / inertia), 1e-6f);
    // Near standstill the floor keeps the slip ratio from growing without bound.
    float vRef = std::max(std::fabs(vLong), kMinSlipSpeed);

    // The force that would stop the slip within this sub-step, capped by the friction curve.
    float fxStick = u / (cLong * h);
    float fyStick = -vLat / (std::max(invLat, 1e-6f) * h);
    float limX = load * std::max(w.forwardFriction.stiffness, 0.f) * w.forwardFriction.evaluate(u / vRef);
    float limY = load * std::max(w.sidewaysFriction.stiffness, 0.f) * w.sidewaysFriction.evaluate(std::atan2(vLat, vRef));
    float fx = std::clamp(fxStick, -limX, limX);
    float fy = std::clamp(fyStick, -limY, limY);
    // Joins the two limits into an ellipse: both forces at their limits give e = 2, and each is
    // scaled by 0.707. If a limit is 0 its force is already 0, and the division must be skipped.
    if (limX > 0 && limY > 0) {
      float e = (fx / limX) * (fx / limX) + (fy / limY) * (fy / limY);
      if (e > 1.f) {
        float k = 1.f / std::sqrt(e);
        fx *= k;
        fy *= k;
      }
    }
    push((fwdB * fx + rightB * fy) * h);

    // The ground pushes back on the tread.
    float tyreTorque = fx * r;
    // A free wheel takes the whole reaction. A locked one turns only by what exceeds the brake:
    // tyre torque -600 against a brake of 500 leaves -100, which starts it rolling forwards.
    if (!locked)
      w.omega_ -= h * tyreTorque / inertia;
    else if (std::fabs(tyreTorque) > brakeTorque)
      w.omega_ -= h * (tyreTorque - std::copysign(brakeTorque, tyreTorque)) / inertia;
    w.omega_ = std::clamp(w.omega_, -kMaxSpin, kMaxSpin);

    // What slip remains once all wheels have pushed.
    float uAfter = u - fx * h * cLong;
    float latAfter = vLat + fy * h * invLat;
    // Impulse over time summed across the sub-steps, so after the last one this is the mean load
    // of the whole step.
    w.hit_.force = w.loadImpulse_ / std::max(w.loadTime_ += h, h);
    w.hit_.forwardDir = fwd;
    w.hit_.sidewaysDir = right;
    // The sign is opposite to `u`: negative when the wheel spins faster than the ground passes,
    // positive when it drags.
    w.hit_.forwardSlip = -uAfter / vRef;
    w.hit_.sidewaysSlip = std::atan2(latAfter, vRef);
  }

  // Splits the body's mass over its wheels so that together they balance it about the centre of
  // mass (least squares over the wheels' positions in the body's plane).
  static void sprungMasses(WheelScratch::Group& g, std::vector<btVector3>& local) {
    btRigidBody& rb = *g.body->body_;
    float m = g.body->mass();
    std::size_t n = g.wheels.size();
    btTransform inv = rb.getCenterOfMassTransform().inverse();
    double s1 = 0, sx = 0, sz = 0, sxx = 0, szz = 0, sxz = 0;
    local.clear();
    for (WheelCollider* w : g.wheels) {
      btVector3 p = inv * bt::vec(w->transform().transformPoint(w->center));
      // The body's up axis in its own frame decides which plane the wheels span.
      btVector3 upLocal = inv.getBasis() * bt::vec(g.body->transform().up());
      // Drops the height along the body's up axis. The body frame follows the principal axes, so
      // up need not be Y there, and the line after next picks another helper when up lies along Z.
      p -= upLocal * p.dot(upLocal);
      btVector3 xAxis = upLocal.cross(btVector3(0, 0, 1));
      if (xAxis.length2() < 1e-6) xAxis = upLocal.cross(btVector3(1, 0, 0));
      xAxis.normalize();
      btVector3 zAxis = xAxis.cross(upLocal);
      local.emplace_back(p.dot(xAxis), 0, p.dot(zAxis));
      double x = local.back().x(), z = local.back().z();
      s1 += 1;
      sx += x;
      sz += z;
      sxx += x * x;
      szz += z * z;
      sxz += x * z;
    }
    double det = s1 * (sxx * szz - sxz * sxz) - sx * (sx * szz - sxz * sz) + sz * (sx * sxz - sxx * sz);
    bool solved = false;
    // Fewer than three wheels, or wheels in one line, cannot fix a balance on both axes and fall
    // through to equal shares.
    if (n >= 3 && std::fabs(det) > 1e-9) {
      // [s1 sx sz; sx sxx sxz; sz sxz szz] λ = [m 0 0]
      double l0 = m * (sxx * szz - sxz * sxz) / det;
      double l1 = m * -(sx * szz - sxz * sz) / det;
      double l2 = m * (sx * sxz - sxx * sz) / det;
      double total = 0;
      for (std::size_t i = 0; i < n; ++i) {
        // A centre of mass outside the wheels would give some a negative mass; they get 0, and the
        // rest is rescaled to the full mass. For 1200 kg on two wheels at z = 1 and two at z = -2,
        // with x = ±1, the front pair carry 400 each and the rear 200.
        double mi = std::max(0.0, l0 + l1 * local[i].x() + l2 * local[i].z());
        g.wheels[i]->sprungMass_ = float(mi);
        total += mi;
      }
      if (total > 0) {
        for (WheelCollider* w : g.wheels) w->sprungMass_ = float(w->sprungMass_ * m / total);
        solved = true;
      }
    }
    if (!solved)
      for (WheelCollider* w : g.wheels) w->sprungMass_ = m / float(n);
  }
};

// Groups wheels by body, casts their rays, then solves each group in sub-steps. It must run before
// Bullet's step, which moves the bodies with the velocities changed here. Rays are cast once, so
// suspension travel stays fixed over the sub-steps while velocities change.
void PhysicsWorld::Wheels::run(PhysicsWorld& world, float dt) {
  if (world.wheels_.empty()) return;
  WheelScratch& scratch = world.impl_->wheels;
  std::vector<WheelScratch::Group>& groups = scratch.groups;
  // Empties the lists but keeps their memory, so a steady scene does not allocate each step.
  for (WheelScratch::Group& g : groups) g.wheels.clear();
  std::size_t used = 0;
  for (WheelCollider* w : world.wheels_) {
    Rigidbody* b = w->attachedRigidbody();
    // A body simulated elsewhere must not be pushed from here, so its wheels count as having none.
    if (b && b->world_ != &world) b = nullptr;
    std::size_t i = 0;
    while (i < used && groups[i].body != b) ++i;
    if (i == used) {
      if (used == groups.size()) groups.push_back(WheelScratch::Group{b, {}});
      groups[used].body = b;
      groups[used].wheels.clear();
      ++used;
    }
    groups[i].wheels.push_back(w);
  }

  for (std::size_t gi = 0; gi < used; ++gi) {
    WheelScratch::Group& g = groups[gi];
    Rigidbody* body = g.body;
    for (WheelCollider* w : g.wheels) Step::cast(world, *w, body);
    bool dynamic = body && body->inWorld_ && !body->isKinematic();
    if (!dynamic) {
      // Carried or static wheels roll along with whatever moves them.
      for (WheelCollider* w : g.wheels) {
        float r = std::max(w->radius * std::fabs(w->transform().lossyScale().y), 1e-3f);
        if (w->grounded_ && body) {
          Vec3 heading = w->transform().rotation() * (angleAxis(w->steerAngle, Vec3(0, 1, 0)) * Vec3(0, 0, 1));
          // Rolling without slip: 6 m/s on a 0.3 m wheel gives 20 rad/s. A wheel in the air, or
          // one without a body, keeps its last spin.
          w->omega_ = glm::dot(body->getPointVelocity(w->hit_.point), heading) / r;
        }
        w->spinAngle_ = std::fmod(w->spinAngle_ + w->omega_ * dt * Mathf::Rad2Deg, 360.f);
      }
      continue;
    }
    btRigidBody& rb = *body->body_;
    bool driven = false;
    // Visits every wheel even once `driven` is true, since the last brake and steering values must
    // be stored for all.
    for (WheelCollider* w : g.wheels) {
      // Throttle, or any change of brake or steering, wakes a resting vehicle.
      driven = driven || w->motorTorque != 0 || w->brakeTorque != w->lastBrake_ || w->steerAngle != w->lastSteer_;
      w->lastBrake_ = w->brakeTorque;
      w->lastSteer_ = w->steerAngle;
    }
    // Comes before the rest check, as a sleeping vehicle's reported load uses these masses.
    Step::sprungMasses(g, scratch.positions);
    if (!rb.isActive()) {
      if (!driven) {
        // At rest each wheel carries its share of the weight.
        for (WheelCollider* w : g.wheels)
          if (w->grounded_) {
            w->hit_.force = w->sprungMass_ * std::max(0.f, -glm::dot(world.gravity_, w->transform().up()));
            w->hit_.forwardSlip = w->hit_.sidewaysSlip = 0;
          }
        // Skips the solver, whose pushes would wake the body again.
        continue;
      }
      rb.activate(true);
    }
    float speed = float(rb.getLinearVelocity().length());
    int steps = 1;
    // The wheel asking for the most sub-steps decides for the whole body, as all must advance
    // together; 5 with dt = 0.02 gives h = 0.004.
    for (WheelCollider* w : g.wheels) steps = std::max(steps, w->substepsFor(speed));
    float h = dt / float(steps);
    int grounded = 0;
    for (WheelCollider* w : g.wheels) {
      grounded += w->grounded_ ? 1 : 0;
      w->loadImpulse_ = w->loadTime_ = 0;  // the reported load is the step's mean
    }
    // With four wheels down it is 0.25, so each solve sees four times the inverse mass and gives a
    // quarter of the impulse. Counting at least one avoids dividing by zero when all are airborne.
    float share = 1.f / float(std::max(grounded, 1));
    for (int s = 0; s < steps; ++s) {
      std::vector<Step::Push>& pushes = scratch.pushes;
      pushes.clear();
      for (WheelCollider* w : g.wheels) Step::solve(world, *w, *body, h, dt, share, pushes);
      for (const Step::Push& p : pushes) {
        // Changes the velocity at once, so the next sub-step works with it. The body may be the
        // ground's, which is woken as well.
        p.body->applyImpulse(p.impulse, p.rel);
        p.body->activate(true);
      }
    }
    // The remainder keeps the angle within one turn, so it does not lose precision on a long
    // drive.
    for (WheelCollider* w : g.wheels) w->spinAngle_ = std::fmod(w->spinAngle_ + w->omega_ * dt * Mathf::Rad2Deg, 360.f);
  }
}

}  // namespace engine
