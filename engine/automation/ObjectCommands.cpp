// find, get, set: reading and writing objects without advancing time.
#include <algorithm>

#include "engine/automation/Commands.h"
#include "engine/automation/ObjectQuery.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Fields.h"

namespace engine::automation {

namespace {

// Both early returns leave the answer untouched, because readTarget and requireTarget have already
// recorded the error on the request.
void find(Request& r, json& answer) {
  TargetRef target = readTarget(r, r.args(), true);
  if (r.failed()) return;
  GameObject* go = requireTarget(r, target);
  if (!go) return;
  answer["found"] = true;
  answer["active"] = go->activeInHierarchy();
  answer["path"] = go->path();
  answer["screen"] = screenJson(*go);
  answer["components"] = componentNames(*go);
}

std::string fieldList(const json& fields) {
  std::string list;
  for (auto it = fields.begin(); it != fields.end(); ++it) list += (list.empty() ? "" : ", ") + it.key();
  return list.empty() ? "none" : list;
}

// `value` is the whole field object, or one field of it when `field` was given.
void selectField(Request& r, json& answer, json fields, const std::string& what) {
  if (!r.has("field")) {
    answer["value"] = std::move(fields);
    return;
  }
  // A "field" that is present but not a usable string fails the request here; it does not fall
  // back to the whole object.
  auto field = r.text("field", 256);
  if (!field) return;
  auto it = fields.find(*field);
  if (it == fields.end()) {
    r.fail("no field '" + *field + "' on " + what + " (fields: " + fieldList(fields) + ")");
    return;
  }
  answer["value"] = *it;
}

// Works in two modes: with a target it reads that object's component, without one it reads the
// class itself. That is why the target is optional here, unlike in find and set.
void get(Request& r, json& answer) {
  TargetRef target = readTarget(r, r.args(), false);
  auto className = r.text("component", 256);
  // This one check covers both reads above. Past it className holds a value, so dereferencing it
  // is valid.
  if (r.failed()) return;

  if (target.given) {
    GameObject* go = requireTarget(r, target);
    if (!go) return;
    json fields;
    if (!inspectComponent(*go, *className, fields))
      return r.fail(target.describe() + " has no component '" + *className + "'");
    return selectField(r, answer, std::move(fields), *className);
  }

  // A class without an object: its process-wide fields, plus its only live instance's fields.
  std::vector<Component*> live = componentsOfClass(*className);
  // A live instance supplies its own type; the registry is asked only when there is none, and its
  // result may be null, hence the test on the next line.
  const ComponentType* type = live.empty() ? ComponentRegistry::find(*className) : &live.front()->componentType();
  bool statics = type && std::any_of(type->fields().begin(), type->fields().end(), [](const FieldInfo& f) { return f.global(); });
  // Past this check type is not null: either it has a global field, or a live instance supplied
  // it.
  if (!statics && live.empty()) return r.fail("no static fields and no live instance of '" + *className + "'");
  if (!statics && live.size() > 1)
    return r.fail(std::to_string(live.size()) + " live instances of '" + *className + "': give 'name' or 'path'");
  // The instance is passed only when it is unambiguous. With three live instances of a class that
  // has one global and two ordinary fields, the loop below erases the two and the answer holds the
  // global one.
  json fields = type->toJson(live.size() == 1 ? live.front() : nullptr);
  if (live.size() != 1)  // only the process-wide ones mean something without an instance
    for (const FieldInfo& f : type->fields())
      if (!f.global()) fields.erase(f.name);
  selectField(r, answer, std::move(fields), *className);
}

// Writes one authored field of a component through its field table, as data would; observed
// fields (computed, read-only) are refused.
void set(Request& r, json& answer) {
  TargetRef target = readTarget(r, r.args(), true);
  auto className = r.text("component", 256);
  auto fieldName = r.text("field", 256);
  // Presence is tested, not content, so an explicit null gets through to the field's own setter.
  // The test must come before args()["value"] below, since indexing a const json object requires
  // the key to exist.
  if (!r.has("value")) r.fail("missing 'value'");
  if (r.failed()) return;
  GameObject* go = requireTarget(r, target);
  if (!go) return;
  Component* c = go->getComponentByName(*className);
  if (!c) return r.fail(target.describe() + " has no component '" + *className + "'");
  const FieldInfo* field = c->componentType().field(*fieldName);
  if (!field) return r.fail("no field '" + *fieldName + "' on " + *className);
  if (field->global() || !field->authored()) return r.fail("field '" + *fieldName + "' of " + *className + " is read-only");
  FieldReadContext ctx;
  ctx.component = c;
  ctx.field = field->name;
  // The setter explains a refusal through ctx.error, which becomes the request's error text.
  if (!field->set(*c, r.args()["value"], ctx)) return r.fail(*fieldName + ": " + ctx.error);
  // The answer is read back from the component and is not an echo of the request.
  answer["value"] = field->get(*c);
}

}  // namespace

void addObjectCommands(CommandTable& table, AutomationHost& /*host*/) {
  table["find"] = find;
  table["get"] = get;
  table["set"] = set;
}

}  // namespace engine::automation
