/*
 * Hands a game's requests on: addresses to the installed opener, quitting to the world.
 */
#include "platform/core/Application.h"

#include "platform/core/World.h"

namespace dw {

void Application::OpenURL(const std::string& url) {
  lastOpenedURL = url;
  if (urlOpener) urlOpener(url);
}

void Application::Quit() { world_.Quit(); }

}  // namespace dw
