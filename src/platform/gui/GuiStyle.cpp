/*
 * Picks the look a control shows, builds the default skin and reads styles from scene JSON. All
 * three meet in the `set` flag of a state: the skin's builder and the JSON reader raise it, and
 * StateFor passes over special states without it. Reading touches only the keys that are present,
 * so a partial style leaves the rest of the target as it was. A style given as a path goes through
 * the same object reader as an inline one.
 */
#include "platform/gui/GuiStyle.h"

#include "platform/core/World.h"
#include "platform/data/DataFiles.h"
#include "platform/data/FieldCodecs.h"
#include "platform/gui/TextureAsset.h"

namespace dw {

// The on states are tried first, and the plain ones follow only when no fitting on state is set.
// The default button, on and hovered, has no onHover and so shows onNormal, not hover. Normal is
// returned even when it is unset.
const GuiStyleState& GuiStyle::StateFor(bool on, bool hovered, bool pressed) const {
  if (on) {
    if (pressed && onActive.set) return onActive;
    if (hovered && onHover.set) return onHover;
    if (onNormal.set) return onNormal;
  }
  if (pressed && active.set) return active;
  if (hovered && hover.set) return hover;
  return normal;
}

GuiSkin GuiSkin::Default() {
  // A plain dark look that reads over any scene: translucent panels, lighter buttons that
  // brighten under the mouse and darken while held.
  GuiSkin s;
  // The mark is what lets StateFor pick the state; a hover or active colour without it would not
  // show.
  auto state = [](Color fill, Color text = Color::White()) {
    GuiStyleState st;
    st.color = fill;
    st.textColor = text;
    st.set = true;
    return st;
  };
  s.box.normal = state({0.1f, 0.1f, 0.12f, 0.75f});
  s.box.alignment = TextAnchor::UpperCenter;
  s.box.padding = {4, 4, 4, 4};

  s.button.normal = state({0.32f, 0.34f, 0.38f, 0.92f});
  s.button.hover = state({0.42f, 0.45f, 0.5f, 0.95f});
  s.button.active = state({0.2f, 0.22f, 0.25f, 1.0f});
  s.button.onNormal = state({0.25f, 0.45f, 0.7f, 0.95f});
  s.button.alignment = TextAnchor::MiddleCenter;
  s.button.padding = {4, 4, 2, 2};

  s.label.normal = state(Color::Clear(), {0.95f, 0.95f, 0.95f, 1});
  s.label.wordWrap = true;

  s.textField.normal = state({0.05f, 0.05f, 0.06f, 0.9f});
  s.textField.hover = state({0.08f, 0.08f, 0.1f, 0.9f});
  s.textField.onNormal = state({0.02f, 0.02f, 0.03f, 1.0f});
  s.textField.alignment = TextAnchor::MiddleLeft;
  s.textField.padding = {4, 4, 2, 2};

  s.toggle.normal = state(Color::Clear());
  s.toggle.onNormal = state(Color::Clear());
  s.toggle.alignment = TextAnchor::MiddleLeft;
  s.toggle.padding = {20, 2, 2, 2};
  s.toggle.drawCheck = true;

  s.horizontalSlider.normal = state({0.12f, 0.12f, 0.14f, 0.85f});
  s.horizontalSliderThumb.normal = state({0.55f, 0.58f, 0.64f, 1.0f});
  s.horizontalSliderThumb.active = state({0.75f, 0.78f, 0.85f, 1.0f});
  s.scrollView.normal = state(Color::Clear());
  s.verticalScrollbarThumb.normal = state({0.6f, 0.6f, 0.65f, 0.6f});
  return s;
}

void FieldCodec<TextAnchor>::Read(const Json& j, TextAnchor& v, LoadContext& ctx, const std::string& p) {
  // These follow the order of TextAnchor, so a name's position is its value: "MiddleCenter" is
  // found at 4, the same result as the number 4.
  static const char* names[] = {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
                                "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"};
  if (j.is_number_integer()) {
    int i = j.get<int>();
    if (i < 0 || i > 8) ctx.Fail(p, "expected an alignment 0..8, got " + DescribeJson(j));
    v = static_cast<TextAnchor>(i);
    return;
  }
  if (j.is_string())
    for (int i = 0; i < 9; ++i)
      if (j.get_ref<const std::string&>() == names[i]) {
        v = static_cast<TextAnchor>(i);
        return;
      }
  ctx.Fail(p, "expected an alignment (\"UpperLeft\" ... \"LowerRight\"), got " + DescribeJson(j));
}

namespace {

void ReadStyleObject(const Json& j, GuiStyle& v, LoadContext& ctx, const std::string& p) {
  if (!j.is_object()) ctx.Fail(p, "expected a style (an object or a path under data/), got " + DescribeJson(j));
  static const std::pair<const char*, GuiStyleState GuiStyle::*> states[] = {
      {"normal", &GuiStyle::normal},     {"hover", &GuiStyle::hover},       {"active", &GuiStyle::active},
      {"onNormal", &GuiStyle::onNormal}, {"onHover", &GuiStyle::onHover}, {"onActive", &GuiStyle::onActive}};
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    const std::string kp = p + "/" + k;
    bool done = false;
    for (auto& [name, member] : states)
      if (k == name) {
        // `set` is not among the reflected fields, so it is raised here: naming "hover" in the
        // data is enough to stop it falling back on normal.
        FieldCodec<GuiStyleState>::Read(it.value(), v.*member, ctx, kp);
        (v.*member).set = true;
        done = true;
      }
    if (done) continue;
    if (k == "fontSize") {
      FieldCodec<int>::Read(it.value(), v.fontSize, ctx, kp);
    } else if (k == "alignment") {
      FieldCodec<TextAnchor>::Read(it.value(), v.alignment, ctx, kp);
    } else if (k == "wordWrap") {
      FieldCodec<bool>::Read(it.value(), v.wordWrap, ctx, kp);
    } else if (k == "drawCheck") {
      FieldCodec<bool>::Read(it.value(), v.drawCheck, ctx, kp);
    } else if (k == "padding") {
      std::vector<float> pad;
      FieldCodec<std::vector<float>>::Read(it.value(), pad, ctx, kp);
      if (pad.size() != 4) ctx.Fail(kp, "expected [left, right, top, bottom]");
      v.padding = {pad[0], pad[1], pad[2], pad[3]};
    } else {
      ctx.Fail(kp, "unknown field of a style");
    }
  }
}

}  // namespace

void FieldCodec<GuiStyle>::Read(const Json& j, GuiStyle& v, LoadContext& ctx, const std::string& p) {
  if (j.is_string()) {
    // A style file is read in its own name so its errors point into it.
    DataFiles& files = ctx.world.service<DataFiles>();
    auto path = files.root() / j.get<std::string>();
    Json style = files.ReadJson(path);
    // With an empty starting path, errors name a key as "/hover" within the style file. The file
    // must hold an object; it cannot be just a path to another style.
    LoadContext sub{ctx.world, files.DisplayName(path), {}, {}, nullptr, {}};
    ReadStyleObject(style, v, sub, "");
    // Work put off while reading is queued in this local context, which the caller does not see,
    // so it has to run before `sub` goes away.
    for (auto& f : sub.deferred) f();
    return;
  }
  ReadStyleObject(j, v, ctx, p);
}

}  // namespace dw
