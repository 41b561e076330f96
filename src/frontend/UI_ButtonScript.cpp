/*
 * Shows one licence's state and sells it through shared dialogs. LicenseButtonClick compares the
 * stored money with the price and opens either the notice or the confirmation. Opening binds the
 * dialog's buttons back to this object by operation name, so a press returns to one of the
 * handlers here. A confirmed purchase writes the preferences first and then calls Refresh, which
 * rebuilds fields and captions from them.
 */
#include "frontend/UI_ButtonScript.h"

#include "game/CarCatalogue.h"
#include "platform/core/World.h"
#include "platform/prefs/Prefs.h"
#include "platform/ui/UIPanel.h"
#include "game/PrefKeys.h"

namespace dw {

DW_COMPONENT(UI_ButtonScript)

void UI_ButtonScript::OnEnable() { Refresh(); }

void UI_ButtonScript::Refresh() {
  Prefs& prefs = world().service<Prefs>();
  // Without a key there is no stored flag to read, so isPurchased keeps its present value.
  if (!buttonID.empty()) isPurchased = GetOrCreateInt(prefs, buttonID, 0);
  language = prefs.GetInt(keys::kLanguage);
  if (buttonCaptionText) buttonCaptionText->text = buttonText.Get(language);
  playerMoney = GetOrCreateInt(prefs, keys::kPlayerMoney, 0);
  // The panel's read-out is shared by every licence; whichever refreshes last writes the same.
  if (playerMoneyText) playerMoneyText->text = MoneyText(playerMoney);
  if (priceText) priceText->text = isPurchased == 1 || licenseID == 0 ? activeText.Get(language) : MoneyText(price);
}

void UI_ButtonScript::BindDialogButton(GameObject* dialog, const char* child, const char* operation) {
  Transform* t = dialog ? dialog->transform().Find(child) : nullptr;
  auto* button = t ? t->gameObject().GetComponent<UIButton>() : nullptr;
  if (!button) return;
  // The operation is found by name, so the string has to match one registered in Reflect.
  button->onPress = OperationBinding{Ref<GameObject>(&gameObject()), "UI_ButtonScript", operation, std::nullopt};
}

void UI_ButtonScript::SetLicenceButtonsInteractable(bool on) {
  if (!licenses) return;
  for (UIButton* b : licenses->GetComponentsInChildren<UIButton>(true)) b->interactable = on;
}

void UI_ButtonScript::LicenseButtonClick(int id) {
  // Read again because another licence may have spent money since this one last refreshed its
  // copy.
  playerMoney = world().service<Prefs>().GetInt(keys::kPlayerMoney);
  if (id == 0 || isPurchased == 1) return;
  // Equal money is enough: 500 against a price of 500 goes on to the confirmation.
  if (playerMoney < price) {
    // The notice leaves the licence buttons usable: it only says why nothing happened.
    if (GameObject* d = notEnoughDialog.get()) {
      d->SetActive(true);
      BindDialogButton(d, "ButtonOk", "LicenseNotEnoughClick");
    }
    return;
  }
  GameObject* d = sureDialog.get();
  if (!d) return;
  d->SetActive(true);
  BindDialogButton(d, "ButtonYes", "LicensePurchaseYesClick");
  BindDialogButton(d, "ButtonNo", "LicensePurchaseNoClick");
  SetLicenceButtonsInteractable(false);
}

void UI_ButtonScript::LicensePurchaseYesClick() {
  Prefs& prefs = world().service<Prefs>();
  if (sureDialog) sureDialog->SetActive(false);
  SetLicenceButtonsInteractable(true);
  // The dialog may outlive a purchase made elsewhere; a licence is never charged twice.
  if (isPurchased == 1 || buttonID.empty()) return;
  prefs.SetInt(buttonID, 1);
  const CarCatalogue& cars = world().service<CarCatalogue>();
  for (int i = 0; i < cars.size(); ++i)
    if (!cars[i].licence.empty() && cars[i].licence == buttonID) prefs.SetInt(CarOpenKey(i), 1);
  playerMoney = ChangeMoney(prefs, -price);
  // Reads the new flag back into isPurchased, which is what turns away a second purchase.
  Refresh();
}

void UI_ButtonScript::LicensePurchaseNoClick() {
  if (sureDialog) sureDialog->SetActive(false);
  SetLicenceButtonsInteractable(true);
}

void UI_ButtonScript::LicenseNotEnoughClick() {
  if (notEnoughDialog) notEnoughDialog->SetActive(false);
  SetLicenceButtonsInteractable(true);
}

}  // namespace dw
