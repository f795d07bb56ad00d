#pragma once
// Base of everything that lives in a scene (game objects and components): a name, an instance id,
// and a liveness token so that references kept across frames can tell when their target is gone.
#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class Engine;

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  std::uint64_t instanceId() const { return id_; }
  // The engine this object was created in (Engine::current() at the time).
  Engine& engine() const { return *engine_; }
  // Set once destroy() was asked for; the object is removed at the end of the frame.
  bool destroyRequested() const { return destroyRequested_; }

 protected:
  friend class GameObject;
  friend class Engine;
  bool destroyRequested_ = false;

 private:
  template <typename T>
  friend class Ref;
  template <typename... A>
  friend class Event;
  std::uint64_t id_;
  Engine* engine_;
  std::shared_ptr<int> alive_;
};

// A non-owning reference that reads as null once its target has been destroyed.
template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : ptr_(p) {
    if (p) alive_ = static_cast<const Object*>(p)->alive_;
  }
  T* get() const { return alive_.expired() ? nullptr : ptr_; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }

 private:
  T* ptr_ = nullptr;
  std::weak_ptr<int> alive_;
};

}  // namespace engine
