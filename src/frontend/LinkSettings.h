#pragma once
// The "links" section of data/settings.json: the store addresses the cross-promotion buttons
// open. Only http and https addresses load: an address goes to the desktop's opener, which
// would as happily start a program named by a file: or custom-scheme address.
#include <string>
#include <vector>

#include "platform/data/Reflection.h"

namespace dw {

class World;

struct WebAddress {
  std::string url;
  bool empty() const { return url.empty(); }
};

template <>
struct FieldCodec<WebAddress> {
  // "" or an address starting with http:// or https://.
  static void Read(const Json& j, WebAddress& v, LoadContext& ctx, const std::string& p);
};

// A promoted game: its name (the bonus button's preference key) and its store page.
struct PromotedGame {
  std::string gameName;
  WebAddress url;
  static void Reflect(auto& t) { t.field("gameName", &PromotedGame::gameName).field("url", &PromotedGame::url); }
};

struct LinkSettings {
  WebAddress makerGames;  // the store's listing of the maker's games (`Link`)
  WebAddress thisGame;    // this game's own store page (`remove ads`)
  std::vector<PromotedGame> promoted;  // the bonus buttons' games

  // The store page of a promoted game; empty when the settings do not list it.
  std::string PromotedURL(const std::string& gameName) const;

  static void Reflect(auto& t) {
    t.field("makerGames", &LinkSettings::makerGames)
        .field("thisGame", &LinkSettings::thisGame)
        .field("promoted", &LinkSettings::promoted);
  }
};

// The world's "links" settings; an address that is absent or refused (logged) is empty.
const LinkSettings& Links(World& world);

}  // namespace dw
