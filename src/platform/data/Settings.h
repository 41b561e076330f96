#pragma once
// data/settings.json: what the game is configured by beyond its scenes, one named section per
// subsystem. A subsystem owns its section as a plain struct with a static Reflect, like a
// friction curve in scene data, and asks this world service for it:
//
//   struct NetSettings {
//     std::string address;                  // host:port of the room service; empty = local
//     int port = 0;
//     static void Reflect(auto& t) { t.field("address", &NetSettings::address).field("port", &NetSettings::port); }
//     // Optional: values the field types alone do not rule out.
//     static void Check(auto& c) {
//       c.require("port", &NetSettings::port, [](int p) { return p >= 0 && p <= 65535; }, "a port from 0 to 65535");
//     }
//   };
//   const NetSettings& net = world.service<Settings>().Section<NetSettings>("net");
//
// The file is read once per world, on the first request; each section is read on its first
// request and kept. A missing file or section gives the struct's defaults. A problem (not
// JSON, an unknown field, a wrong type, a value Check refuses) is one logged line naming the
// file and JSON location as scene data errors do, and only the section's field it lies in
// keeps its default: the game never stops for its settings. Sections nobody asks for are not
// checked (the file cannot know every subsystem's struct).
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/data/FieldCodecs.h"

namespace dw {

class World;

template <class T>
class SettingsCheck;

class Settings {
 public:
  explicit Settings(World& world);

  template <class T>
    requires(HasReflect<T> && !std::is_base_of_v<Behaviour, T>)
  const T& Section(const std::string& name);

  // Every problem reported so far, as logged.
  const std::vector<std::string>& problems() const { return problems_; }
  // "data/settings.json", or where an overlay put it.
  const std::string& file() const { return file_; }

 private:
  template <class T>
  friend class SettingsCheck;

  // The section's JSON, null when the file or the section is absent (or the file is bad).
  const Json* SectionJson(const std::string& name);
  void Report(const std::string& line);
  template <class T>
  void ReadSection(const Json& j, T& value, const std::string& ptr);

  struct Entry {
    std::type_index type;
    std::shared_ptr<void> value;
  };
  World& world_;
  bool read_ = false;
  Json doc_;
  std::string file_;
  std::unordered_map<std::string, Entry> sections_;
  std::vector<std::string> problems_;
};

// What a section's Check is handed: `require` puts a field the file named back to its default,
// with one line, when its value fails the test.
template <class T>
class SettingsCheck {
 public:
  SettingsCheck(Settings& settings, T& value, const Json& given, std::string ptr)
      : settings_(settings), value_(value), given_(given), ptr_(std::move(ptr)) {}

  template <class F, class Test>
  SettingsCheck& require(const char* field, F T::*member, Test ok, const std::string& expected) {
    auto it = given_.find(field);
    if (it == given_.end() || ok(std::as_const(value_.*member))) return *this;
    settings_.Report(DataError(settings_.file_, ptr_ + "/" + field, "expected " + expected + ", got " + DescribeJson(*it)).what());
    value_.*member = T{}.*member;
    return *this;
  }

 private:
  Settings& settings_;
  T& value_;
  const Json& given_;
  std::string ptr_;
};

template <class T>
  requires(HasReflect<T> && !std::is_base_of_v<Behaviour, T>)
const T& Settings::Section(const std::string& name) {
  if (auto it = sections_.find(name); it != sections_.end()) {
    if (it->second.type != std::type_index(typeid(T)))
      throw std::logic_error("settings section \"" + name + "\" asked for as two different types");
    return *static_cast<const T*>(it->second.value.get());
  }
  auto value = std::make_shared<T>();
  if (const Json* j = SectionJson(name)) ReadSection(*j, *value, "/" + name);
  sections_.emplace(name, Entry{std::type_index(typeid(T)), value});
  return *value;
}

template <class T>
void Settings::ReadSection(const Json& j, T& value, const std::string& ptr) {
  if (!j.is_object()) {
    Report(DataError(file_, ptr, "expected an object of settings, got " + DescribeJson(j)).what());
    return;
  }
  LoadContext ctx{world_, file_, {}, {}, nullptr, {}};
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string fp = ptr + "/" + it.key();
    const FieldInfo* f = FindReflectedField<T>(it.key());
    if (!f) {
      Report(DataError(file_, fp, "unknown field").what());
      continue;
    }
    // A field that does not read keeps its default; a codec may have written part of it.
    T before = value;
    try {
      f->read(&value, it.value(), ctx, fp);
    } catch (const DataError& e) {
      value = std::move(before);
      Report(e.what());
    }
  }
  if constexpr (requires(SettingsCheck<T>& c) { T::Check(c); }) {
    SettingsCheck<T> check(*this, value, j, ptr);
    T::Check(check);
  }
}

}  // namespace dw
