// The paint showroom's controller: the glow and paint steps with their wrap, the fades at
// their factors, the glow colour cycle.
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "platform/render/Material.h"
#include "vehicle/ChangeColors.h"

namespace dw {
namespace {

// Equal channels let the tests below read the red channel alone and still know which grey they
// got.
Color Grey(float v) { return {v, v, v, 1}; }

// A controller with four separate materials and a distinct colour in each slot of a list, so that
// a wrong index shows up as a wrong value.
struct Showroom : test::TestWorld {
  ChangeColors* cc = nullptr;
  Showroom() {
    cc = &world.CreateObject("showroom").AddComponent<ChangeColors>();
    cc->illumMat = std::make_shared<Material>("standard");
    cc->illumMat2 = std::make_shared<Material>("standard");
    cc->carpaint = std::make_shared<Material>("standard");
    cc->paint1 = std::make_shared<Material>("standard");
    // 0.9 lies outside the cycle's 0.1 to 0.6, so the default glow can't be mistaken for a step of
    // the cycle.
    cc->defColor = Grey(0.9f);
    Color cycle[6] = {Grey(0.1f), Grey(0.2f), Grey(0.3f), Grey(0.4f), Grey(0.5f), Grey(0.6f)};
    cc->color1 = cycle[0], cc->color2 = cycle[1], cc->color3 = cycle[2];
    cc->color4 = cycle[3], cc->color5 = cycle[4], cc->color6 = cycle[5];
    // The fronts must differ from one another, since the paint button works out the current pair
    // from the colour now on carpaint.
    Color fronts[6] = {Color::Red(), Color::Green(), Color::Blue(), Grey(0.5f), Grey(0.1f), Color::Yellow()};
    cc->front1 = fronts[0], cc->front2 = fronts[1], cc->front3 = fronts[2];
    cc->front4 = fronts[3], cc->front5 = fronts[4], cc->front6 = fronts[5];
    cc->back1 = Grey(0.01f), cc->back2 = Grey(0.02f), cc->back3 = Grey(0.03f);
    cc->back4 = Grey(0.04f), cc->back5 = Grey(0.05f), cc->back6 = Grey(0.06f);
    // A frame of zero length lets Start run while the fades, which scale with time, move nothing.
    Frame(0);  // Start
  }
};

TEST(ChangeColors, TheGlowButtonSwitchesBetweenItsTwoLevels) {
  Showroom s;
  // The starting 1.8 is neither of the two levels; the first press goes down to 1.2, and from
  // there the button alternates.
  EXPECT_FLOAT_EQ(s.cc->curIllum, 1.8f);
  for (float expect : {1.2f, 2.0f, 1.2f, 2.0f}) {
    s.cc->IllumButton();
    EXPECT_FLOAT_EQ(s.cc->curIllum, expect);
  }
}

TEST(ChangeColors, ThePaintButtonStepsOnePairAndWrapsFromTheSixthToTheFirst) {
  struct Case {
    Color paintNow;
    Color front, back;  // the targets after the press
  };
  Showroom s;
  const Case cases[] = {
      {Color::Red(), Color::Green(), Grey(0.02f)},
      {Grey(0.1f), Color::Yellow(), Grey(0.06f)},  // the fifth pair
      {Color::Yellow(), Color::Red(), Grey(0.01f)},  // the sixth wraps to the first
  };
  for (const Case& c : cases) {
    // Putting a front colour on the material stands in for a finished fade, so each case starts
    // from a known pair whatever the case before it left as target.
    s.cc->carpaint->SetColor("_Color", c.paintNow);
    s.cc->PaintButton();
    EXPECT_EQ(s.cc->colorPaint, c.front);
    EXPECT_EQ(s.cc->backcolorPaint, c.back);
  }
  // A second press while the paint is still on its way does nothing.
  s.cc->carpaint->SetColor("_Color", Color::Red());
  // This press aims at green. The 0.05 s frame then covers 8 × 0.05 = 0.4 of the way, leaving the
  // paint at (0.6, 0.4, 0), which matches no front colour, so the next press finds no pair to step
  // from.
  s.cc->PaintButton();
  s.Frame(0.05f);
  s.cc->PaintButton();
  EXPECT_EQ(s.cc->colorPaint, Color::Green());
}

// The factors are rate × dt, limited to 1, with rates 2, 1, 6, 8, 4 and 2 in the order of the
// columns. At 0.2 s the glow colour would get 1.2 and the paint 1.6, and without the limit both
// would overshoot their targets.
TEST(ChangeColors, EachMaterialFadesAtItsOwnFactor) {
  struct Case {
    float dt;
    float factorIllum, factorIllum2, factorGlowColor, factorPaint, factorBack, factorPaint1;
  } cases[] = {
      {0.05f, 0.1f, 0.05f, 0.3f, 0.4f, 0.2f, 0.1f},
      {0.2f, 0.4f, 0.2f, 1.0f, 1.0f, 0.8f, 0.4f},  // 6·dt and 8·dt clamp at 1
      {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dt);
    Showroom s;
    ChangeColors& cc = *s.cc;
    // Starting from zero makes the result of a fade simply target × factor: at 0.05 s the first
    // glow reaches 1.8 × 0.1 = 0.18.
    cc.illumMat->SetFloat("_IllumAmount", 0);
    cc.illumMat2->SetFloat("_IllumAmount", 0);
    cc.illumMat->SetColor("_IllumColor", Color::Black());
    cc.carpaint->SetColor("_Color", Color::Black());
    cc.carpaint->SetColor("_BackColor", Color::Black());
    // Clear rather than black, because the alpha has to start at 0 for its own fade to be visible.
    cc.paint1->SetColor("_Color", Color::Clear());
    cc.Fade(c.dt);
    EXPECT_NEAR(cc.illumMat->GetFloat("_IllumAmount"), 1.8f * c.factorIllum, 1e-5);
    EXPECT_NEAR(cc.illumMat2->GetFloat("_IllumAmount"), 1.8f * c.factorIllum2, 1e-5);
    EXPECT_NEAR(cc.illumMat->GetColor("_IllumColor").r, 0.9f * c.factorGlowColor, 1e-5);  // to defColor
    EXPECT_NEAR(cc.carpaint->GetColor("_Color").r, 1.0f * c.factorPaint, 1e-5);       // to red
    EXPECT_NEAR(cc.carpaint->GetColor("_BackColor").r, 0.01f * c.factorBack, 1e-6);
    EXPECT_NEAR(cc.paint1->GetColor("_Color").r, 0.3f * c.factorPaint1, 1e-5);        // to red × 0.3
    EXPECT_NEAR(cc.paint1->GetColor("_Color").a, 0.3f * c.factorPaint1, 1e-5);        // alpha scaled too
  }
}

// From step n the first target is n + 1 and the second n + 3, both wrapping after six: step 5
// gives 6 and 2, step 6 gives 1 and 3.
TEST(ChangeColors, TheGlowCycleAdvancesOnlyFromAColourItHasReached) {
  struct Case {
    const char* what;
    Color glowNow;
    float color, color2nd;  // grey levels of the targets after one frame
  } cases[] = {
      {"first of the cycle", Grey(0.1f), 0.2f, 0.4f},
      {"the default counts as the first", Grey(0.9f), 0.2f, 0.4f},
      {"fifth: sixth and the second", Grey(0.5f), 0.6f, 0.2f},
      {"sixth wraps", Grey(0.6f), 0.1f, 0.3f},
      {"between two: targets stay", Grey(0.55f), 0.77f, 0.88f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Showroom s;
    s.cc->lerpColors = true;
    // 0.77 and 0.88 occur nowhere in the cycle, so finding them afterwards proves that the targets
    // were left alone.
    s.cc->color = Grey(0.77f);
    s.cc->color2nd = Grey(0.88f);
    s.cc->illumMat->SetColor("_IllumColor", c.glowNow);
    // With zero time the glow stays where it was put, and the call does nothing visible but choose
    // targets.
    s.cc->Fade(0);
    EXPECT_NEAR(s.cc->color.r, c.color, 1e-6);
    EXPECT_NEAR(s.cc->color2nd.r, c.color2nd, 1e-6);
  }
  // Switched off: both targets are the default.
  Showroom s;
  // The first press switches the cycle on and the second switches it off again.
  s.cc->IllumColorButton();
  s.cc->IllumColorButton();
  s.cc->Fade(0);
  EXPECT_EQ(s.cc->color, Grey(0.9f));
  EXPECT_EQ(s.cc->color2nd, Grey(0.9f));
}

}  // namespace
}  // namespace dw
