#pragma once
// A service of the world that takes part in the frame (physics, renderer, GUI, input, scene
// changes). The world calls these at the points named in World::Frame, in ascending order().
namespace dw {

class WorldSystem {
 public:
  virtual ~WorldSystem() = default;
  virtual int order() const { return 0; }
  virtual void PollInput() {}
  // After every FixedUpdate of one step; dt is the step length.
  virtual void FixedStep(float /*dt*/) {}
  virtual void Render() {}
  virtual void BeginGUI() {}
  virtual void EndGUI() {}
  // After the frame's deferred destroys.
  virtual void EndFrame() {}
};

}  // namespace dw
