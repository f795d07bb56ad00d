/*
 * Turns JSON into object hierarchies, for whole scenes and for registered templates, and clones
 * existing objects through the same field tables. A Loader walks the entries, creating objects and
 * filling components, while references to other objects are only noted as paths. Once the whole
 * hierarchy exists, resolve looks up each path in the scope where it was written and binds it. A
 * ConstructionScope around each load holds back waking until then. Faults in the data are logged
 * with file and object and mostly cost just the part concerned, so a load can return both objects
 * and errors.
 */
#include "engine/core/SceneData.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unordered_map>

#include "engine/core/Fields.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"

namespace engine {

using json = nlohmann::json;

namespace {

// Built on first use, so builders can be registered during static initialization. The transparent
// comparison lets a string_view be looked up without making a string.
std::map<std::string, DataBuilder, std::less<>>& builders() {
  static std::map<std::string, DataBuilder, std::less<>> table;
  return table;
}

// Deeper nesting than this is a fault of the file, not a level.
constexpr int kMaxDepth = 128;

// Where an entry was written: its file, and for a template the instance's root (paths start there).
struct Scope {
  std::string file;
  bool isTemplate = false;
  GameObject* root = nullptr;                           // template root once made
  const std::vector<GameObject*>* sceneRoots = nullptr;  // the file's top objects, within a scene
  const Scope* outer = nullptr;                          // the file that instantiated this template
};

// Names from the scope's root (a template's root is named after itself), else the full path.
std::string label(const Scope& scope, const GameObject* go) {
  // Below a template root "Door" the handle is "Door/Handle", wherever the instance stands. If the
  // walk upwards never meets the scope's root, the full path is used.
  if (!go) return "?";
  if (scope.root) {
    std::string p;
    for (const GameObject* g = go; g; g = g->parent()) {
      p = p.empty() ? g->name() : g->name() + "/" + p;
      if (g == scope.root) return p;
    }
  }
  return go->path();
}

// Works outwards through the instantiating files, as in "door.json, instance 'Hall/Door' of
// level.json". Until the template's root exists there is no instance to name, and the file stands
// alone.
std::string where(const Scope& scope) {
  std::string w = scope.file;
  if (scope.outer && scope.root) w += ", instance '" + label(*scope.outer, scope.root) + "' of " + where(*scope.outer);
  return w;
}

GameObject* findBelow(GameObject& from, std::string_view path) {
  if (path == ".") return &from;
  if (path.substr(0, 2) == "./") path.remove_prefix(2);
  Transform* t = from.transform().find(path);
  return t ? &t->gameObject() : nullptr;
}

const char* const kEntryKeys[] = {"name", "tag", "layer", "active", "transform", "components", "children",
                                  "template", "overrides", "builder", "args"};

// Used for a single load in two steps: build or instantiate, with any overrides, makes the objects
// and collects references, then resolve binds them. Errors gather over both steps, so they are
// complete only after resolve.
class Loader {
 public:
  std::vector<std::string> errors;

  Scope& scope() { return scopes_.emplace_back(); }

  void fail(const Scope& s, const std::string& object, const std::string& what) {
    std::string line = where(s) + ": object '" + object + "': " + what;
    log::error("{}", line);
    errors.push_back(std::move(line));
  }
  void failFile(const Scope& s, const std::string& what) {
    std::string line = where(s) + ": " + what;
    log::error("{}", line);
    errors.push_back(std::move(line));
  }

  // Makes the object of one entry (and its subtree) under `parent`.
  GameObject* build(const json& entry, Transform* parent, Scope& s, const std::string& defaultName, int depth) {
    // Errors before the object exists name it by where it would be; built only when needed.
    struct Here {
      Loader& l;
      const Scope& s;
      Transform* parent;
      std::string operator+(const std::string& name) const { return l.parentLabel(s, parent) + name; }
    } here{*this, s, parent};
    if (!entry.is_object()) {
      fail(s, here + "?", "expected an object entry, got " + detail::jsonKind(entry));
      return nullptr;
    }
    // For an object made here the order is the entry's own name, then the default. A template
    // entry without a name uses the template's name, but only in messages.
    std::string name = defaultName;
    if (auto t = entry.find("template"); t != entry.end() && t->is_string()) name = t->get<std::string>();
    if (auto it = entry.find("name"); it != entry.end()) {
      if (it->is_string())
        name = it->get<std::string>();
      else
        fail(s, here + name, "name: expected a string, got " + detail::jsonKind(*it));
    }
    // Bounds the recursion before anything is created: depth 128 is still built, 129 is refused
    // with its subtree.
    if (depth > kMaxDepth) {
      fail(s, here + name, "nested deeper than " + std::to_string(kMaxDepth) + " objects; left out");
      return nullptr;
    }
    for (auto it = entry.begin(); it != entry.end(); ++it)
      if (std::find(std::begin(kEntryKeys), std::end(kEntryKeys), it.key()) == std::end(kEntryKeys))
        fail(s, here + name, "unknown key '" + it.key() + "' (keys: name, tag, layer, active, transform, components, "
                                                          "children, template, overrides, builder, args)");

    GameObject* go = nullptr;
    auto tmpl = entry.find("template");
    if (tmpl != entry.end()) {
      if (!tmpl->is_string()) {
        fail(s, here + name, "template: expected a template name, got " + detail::jsonKind(*tmpl));
        return nullptr;
      }
      go = instantiate(tmpl->get<std::string>(), parent, s, here + name, depth);
      if (!go) return nullptr;
      // Only a name written in the entry renames the instance; otherwise it keeps the one its
      // template gave it.
      if (entry.contains("name")) go->setName(name);
    } else {
      go = GameObject::create(name, parent);
    }
    // Set before components and children are read, because their error labels and paths start
    // here. The children find it already set and leave it alone.
    if (s.isTemplate && !s.root) s.root = go;

    // Applied ahead of the builder, which therefore finds the object already tagged, layered and
    // placed.
    for (const char* key : {"tag", "layer", "transform"})
      if (auto it = entry.find(key); it != entry.end()) setProperty(*go, key, *it, s);

    if (auto b = entry.find("builder"); b != entry.end()) {
      runBuilder(*go, *b, entry.contains("args") ? entry["args"] : json::object(), s);
    } else if (entry.contains("args")) {
      fail(s, label(s, go), "args without a builder");
    }

    if (auto it = entry.find("components"); it != entry.end()) addComponents(*go, *it, s);

    if (auto it = entry.find("children"); it != entry.end()) {
      if (!it->is_array()) {
        fail(s, label(s, go), "children: expected an array of objects, got " + detail::jsonKind(*it));
      } else {
        // A child that cannot be built has reported its own error; its siblings are still made.
        for (const json& child : *it) build(child, &go->transform(), s, "GameObject", depth + 1);
      }
    }
    // Comes after the children, so that paths can reach those added by this entry as well as the
    // template's own.
    if (auto it = entry.find("overrides"); it != entry.end()) applyOverrides(*go, *it, s);
    // Last, so it wins over an "active" given for "." in the overrides, and the subtree is
    // complete when the state changes.
    if (auto it = entry.find("active"); it != entry.end()) setProperty(*go, "active", *it, s);
    return go;
  }

  // A registered template under `parent`; its references resolve within it.
  GameObject* instantiate(const std::string& name, Transform* parent, const Scope& outer, const std::string& entry,
                          int depth) {
    const TemplateSource* src = Resources::findTemplate(name);
    if (!src) {
      fail(outer, entry, "unknown template '" + name + "'");
      return nullptr;
    }
    // The stack holds just the expansions still open. A including B including A is refused as "A >
    // B > A", while two instances of B side by side are fine.
    if (std::find(stack_.begin(), stack_.end(), name) != stack_.end()) {
      std::string chain;
      for (const std::string& t : stack_) chain += t + " > ";
      fail(outer, entry, "template '" + name + "' includes itself (" + chain + name + "); left out");
      return nullptr;
    }
    if (src->build) {
      TemplateBuilder build = src->build;  // a builder may register templates itself
      GameObject* root = GameObject::create(name, parent);
      build(*root);
      return root;
    }
    std::shared_ptr<const json> data = src->data;  // stays alive if re-registered meanwhile
    Scope& s = scope();
    s.file = src->file;
    s.isTemplate = true;
    s.outer = &outer;
    stack_.push_back(name);
    // The depth carries on from the instantiating entry, so nesting through templates counts
    // towards the same limit.
    GameObject* root = build(*data, parent, s, name, depth + 1);
    stack_.pop_back();
    return root;
  }

  // Paths from the entry's object ("." is itself) to objects to configure; references in them
  // resolve in the scope where the overrides are written.
  void applyOverrides(GameObject& at, const json& overrides, Scope& s) {
    if (!overrides.is_object()) {
      fail(s, label(s, &at), "overrides: expected an object of paths, got " + detail::jsonKind(overrides));
      return;
    }
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
      // A path that leads nowhere costs only its own block; the remaining paths are still applied.
      GameObject* target = findBelow(at, it.key());
      if (!target) {
        fail(s, label(s, &at), "overrides: no object at '" + it.key() + "'");
        continue;
      }
      if (!it->is_object()) {
        fail(s, label(s, target), "overrides: expected an object of components, got " + detail::jsonKind(*it));
        continue;
      }
      for (auto f = it->begin(); f != it->end(); ++f) {
        const std::string& key = f.key();
        // These keys address the object itself; other keys are taken as component class names. A
        // new name holds at once, so later paths through this object must use it.
        if (key == "name" || key == "tag" || key == "layer" || key == "active" || key == "transform") {
          setProperty(*target, key, *f, s);
          continue;
        }
        Component* c = target->getComponentByName(key);
        if (!c) {
          // Tells a known class that this object lacks from a name that is no component class at
          // all.
          fail(s, label(s, target),
               ComponentRegistry::find(key) ? "overrides: no " + key + " to override" : "unknown component '" + key + "'");
          continue;
        }
        readComponent(*c, *f, *target, s, true);
      }
    }
  }

  // Binds every deferred reference; call once the whole hierarchy exists.
  void resolve() {
    // Each reference is tried on its own, so one bad path does not keep the others from being
    // bound. The bind call returns an empty string on success, else the reason for the refusal.
    for (PendingRef& r : refs_) {
      if (r.dead) continue;
      std::string field = std::string(r.component->typeName()) + "." + r.field;
      GameObject* target = find(*r.scope, r.path);
      if (!target) {
        fail(*r.scope, label(*r.scope, r.holder), field + ": no object at path '" + r.path + "'");
        continue;
      }
      if (std::string error = r.bind(target); !error.empty())
        fail(*r.scope, label(*r.scope, r.holder), field + ": '" + r.path + "' " + error);
    }
    refs_.clear();
  }

 private:
  // A reference waiting for its target. The scope decides where the path starts, and holder,
  // component and field name it in errors. A reference that has been overridden is marked dead and
  // skipped by resolve.
  struct PendingRef {
    const Scope* scope;
    GameObject* holder;
    Component* component;
    std::string field;
    std::string path;
    FieldReadContext::Bind bind;
    bool dead = false;
  };

  std::string parentLabel(const Scope& s, Transform* parent) {
    if (!parent) return "";
    // Without this check the root of a template would be labelled with the parent it is placed
    // under, which belongs to the outer file.
    if (s.isTemplate && !s.root) return "";  // the template's root itself
    return label(s, &parent->gameObject()) + "/";
  }

  GameObject* find(const Scope& s, const std::string& path) {
    // Inside a template there is no fallback to the scene: a path missing below the root is an
    // error, even if an object elsewhere would match.
    if (s.root) return findBelow(*s.root, path);
    std::string_view p = path;
    // For "Hall/Door/Lid" this is "Hall"; the remainder after its slash, "Door/Lid", is searched
    // below each root of that name.
    std::string_view first = p.substr(0, p.find('/'));
    if (s.sceneRoots) {
      // Roots by name, built once per load: a level binds thousands of references.
      if (rootsByName_.empty())
        for (GameObject* r : *s.sceneRoots) rootsByName_.emplace(r->name(), r);
      // Several roots may share a name, so each is tried until one contains the rest of the path.
      auto [begin, end] = rootsByName_.equal_range(first);
      for (auto it = begin; it != end; ++it) {
        if (first.size() == p.size()) return it->second;
        if (Transform* t = it->second->transform().find(p.substr(first.size() + 1))) return &t->gameObject();
      }
    }
    // Reached when the file's own roots have no match, so a scene file can also refer to objects
    // outside it, such as persistent ones. The file's roots come first so that a namesake there
    // does not take the reference.
    return SceneManager::get().findByPath(path);
  }

  void setProperty(GameObject& go, const std::string& key, const json& v, Scope& s) {
    // Quotes the offending value in the message; the property keeps what it had.
    auto refuse = [&](const std::string& what) { fail(s, label(s, &go), key + ": " + what + ", got " + v.dump()); };
    if (key == "name") {
      if (v.is_string()) go.setName(v.get<std::string>());
      else refuse("expected a string");
    } else if (key == "tag") {
      if (v.is_string()) go.setTag(v.get<std::string>());
      else refuse("expected a string");
    } else if (key == "active") {
      if (v.is_boolean()) go.setActive(v.get<bool>());
      else refuse("expected true or false");
    } else if (key == "layer") {
      if (v.is_string()) {
        // A negative result means that no layer has this name.
        int layer = Layers::nameToLayer(v.get_ref<const std::string&>());
        if (layer >= 0) go.setLayer(layer);
        else refuse("no layer of that name");
      } else if (v.is_number_integer() && v.get<long long>() >= 0 && v.get<long long>() < 32) {
        go.setLayer(v.get<int>());
      } else {
        refuse("expected a layer name or a number 0..31");
      }
    } else if (key == "transform") {
      readComponent(go.transform(), v, go, s, false);
    }
  }

  void runBuilder(GameObject& go, const json& name, const json& args, Scope& s) {
    if (!name.is_string()) {
      fail(s, label(s, &go), "builder: expected a builder name, got " + detail::jsonKind(name));
      return;
    }
    auto it = builders().find(name.get_ref<const std::string&>());
    if (it == builders().end()) {
      fail(s, label(s, &go), "unknown builder '" + name.get<std::string>() + "'");
      return;
    }
    // Copied so that the function stays whole if the builder registers another under the same name
    // while it runs.
    DataBuilder build = it->second;
    std::vector<std::string> errs;
    build(go, args, errs);
    for (const std::string& e : errs) fail(s, label(s, &go), "builder " + it->first + ": " + e);
  }

  void addComponents(GameObject& go, const json& list, Scope& s) {
    if (!list.is_array()) {
      fail(s, label(s, &go), "components: expected an array of {\"Class\": {fields}}, got " + detail::jsonKind(list));
      return;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
      const json& item = list[i];
      // One class per item, in an array rather than one object, keeps the written order and allows
      // the same class twice. An item such as {"A": {}, "B": {}} is refused whole.
      if (!item.is_object() || item.size() != 1) {
        fail(s, label(s, &go), "components[" + std::to_string(i) + "]: expected {\"Class\": {fields}}, got " + item.dump());
        continue;
      }
      const std::string& cls = item.begin().key();
      // The object already has its transform, so it is configured instead of created.
      if (cls == "Transform") {
        readComponent(go.transform(), item.begin().value(), go, s, false);
        continue;
      }
      const ComponentType* type = ComponentRegistry::find(cls);
      if (!type) {
        fail(s, label(s, &go), "unknown component '" + cls + "'");
        continue;
      }
      Component* c = type->create(go);
      if (!c) {
        fail(s, label(s, &go), cls + " cannot be created from data");
        continue;
      }
      readComponent(*c, item.begin().value(), go, s, false);
    }
  }

  void readComponent(Component& c, const json& fields, GameObject& go, Scope& s, bool overriding) {
    const ComponentType& type = c.componentType();
    if (!fields.is_object()) {
      fail(s, label(s, &go), type.name() + ": expected an object of fields, got " + detail::jsonKind(fields));
      return;
    }
    // A field read again (an override) drops what an earlier read of it left to bind: that could
    // point into storage the new value replaced.
    if (overriding)
      for (PendingRef& r : refs_)
        if (r.component == &c && fields.contains(r.field)) r.dead = true;
    // Taken by reference below because the component and field are read from it at the moment a
    // reference turns up. The callback therefore must not be used after this function returns.
    FieldReadContext ctx;
    ctx.deferReference = [this, &ctx, &go, &s](const std::string& path, FieldReadContext::Bind bind) {
      // The address of the scope is stored until resolve runs, which is why scopes must come from
      // scopes_ and not from a local variable.
      refs_.push_back(PendingRef{&s, &go, ctx.component, std::string(ctx.field), path, std::move(bind)});
    };
    std::vector<std::string> errs;
    type.read(c, fields, ctx, errs);
    for (const std::string& e : errs) fail(s, label(s, &go), type.name() + "." + e);
  }

  std::deque<Scope> scopes_;  // stable addresses for the references that point at them
  std::vector<PendingRef> refs_;
  std::vector<std::string> stack_;  // templates being expanded, outermost first
  // The keys are views of the objects' own names, so the table holds only while these roots exist
  // and keep their names.
  std::unordered_multimap<std::string_view, GameObject*> rootsByName_;  // filled when references bind
};

// Binary mode passes the bytes on unchanged. An empty file counts as read and gives empty text,
// which parse then rejects.
bool readFile(const std::string& file, std::string& text) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  text = ss.str();
  return static_cast<bool>(in) || in.eof();
}

}  // namespace

// Registering a name again replaces the earlier builder.
void SceneData::registerBuilder(std::string name, DataBuilder build) { builders()[std::move(name)] = std::move(build); }
bool SceneData::hasBuilder(std::string_view name) { return builders().count(name) > 0; }

// Turns the parser's exceptions into a false result and a message that starts with the file.
// Nothing is logged here; that is left to the callers. Comments in the JSON are accepted.
bool SceneData::parse(std::string_view text, const std::string& file, json& out, std::string& error) {
  try {
    out = json::parse(text.begin(), text.end(), nullptr, true, /*ignore_comments=*/true);
    return true;
  } catch (const json::exception& e) {
    error = file + ": not valid JSON: " + e.what();
    return false;
  }
}

DataLoad SceneData::loadScene(const std::string& file) {
  std::string text;
  if (!readFile(file, text)) {
    DataLoad out;
    out.errors.push_back(file + ": cannot read the file");
    log::error("{}", out.errors.back());
    return out;
  }
  return loadSceneText(text, file);
}

DataLoad SceneData::loadSceneText(std::string_view text, const std::string& file) {
  json doc;
  std::string error;
  if (!parse(text, file, doc, error)) {
    log::error("{}", error);
    DataLoad out;
    out.errors.push_back(std::move(error));
    return out;
  }
  return loadSceneDocument(doc, file);
}

DataLoad SceneData::loadSceneDocument(const json& doc, const std::string& file) {
  DataLoad out;
  ConstructionScope construction;  // nothing wakes before every reference is bound
  Loader loader;
  Scope& s = loader.scope();
  s.file = file;
  // Still empty here; it fills as entries are built and is read when references are resolved.
  s.sceneRoots = &out.roots;
  if (!doc.is_object()) {
    loader.failFile(s, "expected an object {\"objects\": […]}, got " + detail::jsonKind(doc));
  } else {
    // Unknown keys are reported, but the objects are loaded all the same.
    for (auto it = doc.begin(); it != doc.end(); ++it)
      if (it.key() != "objects") loader.failFile(s, "unknown key '" + it.key() + "' (keys: objects)");
    auto objects = doc.find("objects");
    if (objects == doc.end() || !objects->is_array()) {
      loader.failFile(s, "objects: expected an array of objects");
    } else {
      out.roots.reserve(objects->size());
      for (const json& entry : *objects)
        if (GameObject* go = loader.build(entry, nullptr, s, "GameObject", 0)) out.roots.push_back(go);
    }
  }
  // Must come before the errors are moved out, since binding can add more of them.
  loader.resolve();
  out.errors = std::move(loader.errors);
  return out;
}

SceneBuilder SceneData::sceneBuilder(std::string file) {
  // Two levels of pointer, because a std::function is copied and a scene load runs a copy. The
  // copies share the outer pointer, so the document parsed by one is found by the rest and the
  // file is read only until it has parsed once.
  auto parsed = std::make_shared<std::shared_ptr<const json>>();
  return [file = std::move(file), parsed](Scene&) {
    if (!*parsed) {
      std::string text, error;
      auto doc = std::make_shared<json>();
      if (!readFile(file, text)) {
        log::error("{}: cannot read the file", file);
        return;
      }
      if (!parse(text, file, *doc, error)) {
        log::error("{}", error);  // not kept: a fixed file loads next time
        return;
      }
      *parsed = std::move(doc);
    }
    loadSceneDocument(**parsed, file);
  };
}

bool SceneData::registerTemplateText(std::string name, std::string_view text, const std::string& file) {
  auto doc = std::make_shared<json>();
  std::string error;
  // Text that does not parse returns before registration, so a template already registered under
  // this name stays.
  if (!parse(text, file, *doc, error)) {
    log::error("{}", error);
    return false;
  }
  Resources::registerTemplate(std::move(name), std::move(doc), file);
  return true;
}

bool SceneData::registerTemplateFile(std::string name, const std::string& file) {
  std::string text;
  if (!readFile(file, text)) {
    log::error("{}: cannot read the template file", file);
    return false;
  }
  return registerTemplateText(std::move(name), text, file);
}

int SceneData::registerTemplates(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<fs::path> files;
  // Subfolders only group the files: a template is named by its file name alone.
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file() && it->path().extension() == ".json") files.push_back(it->path());
  // A failed listing registers nothing, not even the files found before the error.
  if (ec) {
    log::error("{}: cannot list the templates ({})", folder, ec.message());
    return 0;
  }
  // Directory order is unspecified. Sorting makes the choice between namesakes repeatable: of
  // a/Door.json and b/Door.json, the one in a is kept.
  std::sort(files.begin(), files.end());
  int n = 0;
  std::map<std::string, fs::path> seen;
  for (const fs::path& p : files) {
    std::string name = p.stem().string();
    // The first file claims the name even if it then fails to parse; a later namesake does not
    // step in for it.
    auto [it, fresh] = seen.emplace(name, p);
    if (!fresh) {
      log::error("{}: a template named '{}' is already in {}; this one is left out", p.string(), name,
                 it->second.string());
      continue;
    }
    // Counts the templates registered, not the files found.
    n += registerTemplateFile(name, p.string()) ? 1 : 0;
  }
  return n;
}

namespace detail {

GameObject* instantiateTemplate(std::string_view name, Transform* parent, const json* overrides, const Vec3* position,
                                const Quat* rotation) {
  ConstructionScope construction;
  Loader loader;
  Scope& caller = loader.scope();
  caller.file = "instantiate";
  GameObject* root = loader.instantiate(std::string(name), parent, caller, std::string(name), 0);
  if (!root) return nullptr;
  // Takes effect only when both are given. It precedes the overrides, so a transform written there
  // has the last word.
  if (position && rotation) root->transform().setPositionAndRotation(*position, *rotation);
  if (overrides) {
    // A scope of its own with the new instance as root, so that references written in the
    // overrides start at the instance and errors name the overrides as their source.
    Scope& s = loader.scope();
    s.file = "overrides of '" + std::string(name) + "'";
    s.isTemplate = true;
    s.root = root;
    loader.applyOverrides(*root, *overrides, s);
  }
  // Waits for the overrides, so that a reference they replace is not bound first.
  loader.resolve();
  return root;
}

namespace {

struct CloneRef {
  Component* component;
  std::string field;
  std::string path;
  FieldReadContext::Bind bind;
};

// Copies one object and then its children, entering each pair in copies so that references can
// later be moved from original to copy.
GameObject* copyTree(const GameObject& src, Transform* parent, std::unordered_map<const GameObject*, GameObject*>& copies,
                     std::vector<CloneRef>& refs) {
  GameObject* go = GameObject::create(src.name(), parent);
  copies[&src] = go;
  go->setTag(src.tag());
  go->setLayer(src.layer());
  go->transform().setLocalPosition(src.transform().localPosition());
  go->transform().setLocalRotation(src.transform().localRotation());
  go->transform().setLocalScale(src.transform().localScale());
  for (const auto& c : src.components()) {
    // The new object has its own transform, whose values were set above; components already due
    // for destruction are not carried over.
    if (c.get() == &src.transform() || c->destroyRequested()) continue;
    const ComponentType& type = c->componentType();
    Component* copy = type.create(*go);
    if (!copy) {
      log::error("Clone of '{}': {} cannot be created from its field table; left out", src.path(), type.name());
      continue;
    }
    FieldReadContext ctx;
    ctx.deferReference = [&refs, &ctx](const std::string& path, FieldReadContext::Bind bind) {
      refs.push_back(CloneRef{ctx.component, std::string(ctx.field), path, std::move(bind)});
    };
    std::vector<std::string> errs;
    // Fields travel as JSON from the original into the copy. References come through as paths and
    // wait in refs, since their targets may not have been copied yet.
    type.read(*copy, type.toJson(c.get(), true), ctx, errs);
    for (const std::string& e : errs) log::error("Clone of '{}': {}.{}", src.path(), type.name(), e);
  }
  for (const auto& child : src.children()) copyTree(*child, &go->transform(), copies, refs);
  // Set once components and children are in place, from the object's own flag and not from its
  // state in the hierarchy.
  go->setActive(src.activeSelf());
  return go;
}

}  // namespace

GameObject* cloneObject(const GameObject& original, Transform* parent) {
  ConstructionScope construction;
  std::unordered_map<const GameObject*, GameObject*> copies;
  std::vector<CloneRef> refs;
  GameObject* copy = copyTree(original, parent, copies, refs);
  // References were written as full paths of the originals; the original's own subtree is searched
  // first, so that a namesake elsewhere does not capture them.
  const std::string base = original.path();
  for (CloneRef& r : refs) {
    GameObject* target = nullptr;
    // With base "Hall/Door", the path "Hall/Door/Lid" is searched as "Lid" below the original.
    // "Hall/Doorbell" shares the prefix but has no slash after it, so it goes to the general
    // search.
    if (r.path == base) {
      target = const_cast<GameObject*>(&original);
    } else if (r.path.size() > base.size() && r.path.compare(0, base.size(), base) == 0 && r.path[base.size()] == '/') {
      if (Transform* t = original.transform().find(std::string_view(r.path).substr(base.size() + 1)))
        target = &t->gameObject();
    }
    if (!target) target = SceneManager::get().findByPath(r.path);
    if (!target) {
      log::error("Clone of '{}': {}.{}: no object at path '{}'", base, r.component->typeName(), r.field, r.path);
      continue;
    }
    // Targets inside the cloned tree are swapped for their copies; those outside stay shared. A
    // clone of a door thus refers to its own lid, but to the same room as the original.
    if (auto it = copies.find(target); it != copies.end()) target = it->second;
    if (std::string error = r.bind(target); !error.empty())
      log::error("Clone of '{}': {}.{}: '{}' {}", base, r.component->typeName(), r.field, r.path, error);
  }
  return copy;
}

}  // namespace detail

}  // namespace engine
