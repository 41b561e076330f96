/*
 * Each wait records in the coroutine's promise when it may resume; the promise's world must be set
 * before the first wait.
 */
#include "platform/core/Coroutine.h"

#include "platform/core/World.h"

namespace dw {

void WaitForSeconds::await_suspend(Coroutine::Handle h) const {
  auto& p = h.promise();
  p.wakeTime = p.world->time().time + seconds;
  // Even a zero-second wait skips a frame: suspended in frame 10, it may run from frame 11.
  p.wakeFrame = p.world->time().frameCount + 1;
}

void NextFrame::await_suspend(Coroutine::Handle h) const {
  auto& p = h.promise();
  p.wakeTime = 0;
  p.wakeFrame = p.world->time().frameCount + 1;
}

void WaitUntil::await_suspend(Coroutine::Handle h) const {
  auto& p = h.promise();
  p.wakeTime = 0;
  p.wakeFrame = p.world->time().frameCount + 1;
  p.until = condition;
}

}  // namespace dw
