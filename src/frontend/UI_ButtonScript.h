#pragma once
// One licence on the garage's licence panel: its price, its stored ownership flag (the key
// `buttonID`) and its captions. The panel's two dialogs, a purchase confirmation and a
// not-enough notice, are shared by every licence: each opening binds the dialog's buttons to
// the licence that opened it, replacing whatever an earlier opening left.
//
// Buying a licence also opens the vehicles that need it (the car catalogue's `licence`), so
// the garage offers Next for them without a separate purchase.
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/data/Reflection.h"

namespace dw {

class UIText;

class UI_ButtonScript : public Behaviour {
 public:
  LangText buttonText;          // the licence's caption per language
  std::string buttonID;         // its preference key; 1 = owned
  int licenseID = 0;            // 0: the basic licence, always owned, never sold
  int price = 0;                // money units
  LangText activeText{{"Active"}};  // the price line of an owned licence
  Ref<UIText> playerMoneyText;
  Ref<UIText> buttonCaptionText;
  Ref<UIText> priceText;
  Ref<GameObject> sureDialog;       // children "ButtonYes", "ButtonNo"
  Ref<GameObject> notEnoughDialog;  // child "ButtonOk"
  Ref<GameObject> licenses;         // holds every licence button

  int isPurchased = 0;
  int language = 0;
  int playerMoney = 0;

  void OnEnable() override;

  void LicenseButtonClick(int id);
  void LicensePurchaseYesClick();
  void LicensePurchaseNoClick();
  void LicenseNotEnoughClick();

  // Reads the flag, language and money again and rewrites the captions.
  void Refresh();

  static void Reflect(auto& t) {
    t.field("buttonText", &UI_ButtonScript::buttonText)
        .field("buttonID", &UI_ButtonScript::buttonID)
        .field("licenseID", &UI_ButtonScript::licenseID)
        .field("price", &UI_ButtonScript::price)
        .field("activeText", &UI_ButtonScript::activeText)
        .field("playerMoneyText", &UI_ButtonScript::playerMoneyText)
        .field("buttonCaptionText", &UI_ButtonScript::buttonCaptionText)
        .field("priceText", &UI_ButtonScript::priceText)
        .field("sureDialog", &UI_ButtonScript::sureDialog)
        .field("notEnoughDialog", &UI_ButtonScript::notEnoughDialog)
        .field("licenses", &UI_ButtonScript::licenses)
        .op("LicenseButtonClick", &UI_ButtonScript::LicenseButtonClick)
        .op("LicensePurchaseYesClick", &UI_ButtonScript::LicensePurchaseYesClick)
        .op("LicensePurchaseNoClick", &UI_ButtonScript::LicensePurchaseNoClick)
        .op("LicenseNotEnoughClick", &UI_ButtonScript::LicenseNotEnoughClick);
  }

 private:
  void BindDialogButton(GameObject* dialog, const char* child, const char* operation);
  void SetLicenceButtonsInteractable(bool on);
};

}  // namespace dw
